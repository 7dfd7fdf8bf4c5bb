/*
 * Creates one cipher object per algorithm and finds them by list position. A discarded cipher
 * leaves a null pointer in its place, so the other positions never shift.
 */
#include "desktop/formciphers.h"

#include <array>

#include "cipher/algorithms/cast128/cast128.h"
#include "cipher/algorithms/cast256/cast256.h"
#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/ice/ice.h"
#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/algorithms/twofish/twofish.h"

namespace {

template <class T>
void Destroy(T*& component)
{
    delete component;
    // Without this, At would hand out a dangling pointer and a second call would delete twice.
    component = nullptr;
}

} // namespace

// components is declared before the pointers, so it exists when its address is passed on.
TFormCiphers::TFormCiphers()
    : VLM_cast128(new TVLM_cast128(&components)), VLM_cast256(new TVLM_cast256(&components)),
      VLM_ice(new TVLM_ice(&components)), VLM_des(new TVLM_des(&components)),
      VLM_twofish(new TVLM_twofish(&components)), VLM_rijndael(new TVLM_rijndael(&components))
{
}

TVLM_cipher* TFormCiphers::At(int index) const
{
    // List order, not declaration order: index 2 gives Cast-128, index 5 Twofish.
    const std::array<TVLM_cipher*, 6> ciphers{VLM_ice, VLM_des, VLM_cast128, VLM_cast256, VLM_rijndael, VLM_twofish};
    return index >= 0 && index < int(ciphers.size()) ? ciphers[std::size_t(index)] : nullptr;
}

void TFormCiphers::DestroyUnlisted()
{
    Destroy(VLM_cast256);
    Destroy(VLM_rijndael);
    Destroy(VLM_twofish);
}
