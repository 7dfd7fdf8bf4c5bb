/*
 * Keeps the tables of cipher and hash classes and looks a cipher up by name. The tables hold
 * pointers to class values, so listing or searching them creates no cipher or hash object.
 */
#include "cipher/registry.h"

#include <array>

#include "cipher/algorithms/cast128/cast128.h"
#include "cipher/algorithms/cast256/cast256.h"
#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/ice/ice.h"
#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/algorithms/twofish/twofish.h"
#include "cipher/md5.h"
#include "cipher/textcase.h"

std::span<const TVLM_cipherclass* const> CipherClasses()
{
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static const std::array<const TVLM_cipherclass*, 6> classes{
        &CipherClassOf<TVLM_ice>(),     &CipherClassOf<TVLM_des>(),      &CipherClassOf<TVLM_cast128>(),
        &CipherClassOf<TVLM_cast256>(), &CipherClassOf<TVLM_rijndael>(), &CipherClassOf<TVLM_twofish>()};
    return classes;
}

std::span<const TVLM_hashclass* const> HashClasses()
{
    static const std::array<const TVLM_hashclass*, 1> classes{&HashClassOf<TVLM_md5>()};
    return classes;
}

const TVLM_cipherclass* FindCipherClass(std::string_view algorithm)
{
    // The first match in table order wins.
    for (const TVLM_cipherclass* c : CipherClasses())
        if (SameTextIgnoringCase(c->QueryAlgorithm(), algorithm))
            return c;
    return nullptr;
}
