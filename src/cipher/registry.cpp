#include "cipher/registry.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>

#include "cipher/algorithms/cast128/cast128.h"
#include "cipher/algorithms/cast256/cast256.h"
#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/ice/ice.h"
#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/algorithms/twofish/twofish.h"
#include "cipher/md5.h"
#include "cipher/textcase.h"

namespace {

struct TRegistered {
    const TVLM_cipherclass* cipher;
    std::string_view displayName;
};

// The one list of the library's ciphers. The first is the default of the
// front ends, which list the others in this order. Built on first use, as
// the class values it points to are.
const auto& Registered()
{
    static const auto rows = std::to_array<TRegistered>({
        {&CipherClassOf<TVLM_ice>(), "ICE"},
        {&CipherClassOf<TVLM_des>(), "DES"},
        {&CipherClassOf<TVLM_cast128>(), "CAST-128"},
        {&CipherClassOf<TVLM_cast256>(), "CAST-256"},
        {&CipherClassOf<TVLM_rijndael>(), "Rijndael (AES)"},
        {&CipherClassOf<TVLM_twofish>(), "Twofish"},
    });
    return rows;
}

} // namespace

std::span<const TVLM_cipherclass* const> CipherClasses()
{
    static const auto classes = [] {
        std::array<const TVLM_cipherclass*, std::tuple_size_v<std::remove_cvref_t<decltype(Registered())>>> list{};
        // With iterators: the browser build's C++ library has no ranges algorithms.
        std::transform(Registered().begin(), Registered().end(), list.begin(),
                       [](const TRegistered& r) { return r.cipher; });
        return list;
    }();
    return classes;
}

std::string_view CipherDisplayName(const TVLM_cipherclass& cipher)
{
    const auto row = std::find_if(Registered().begin(), Registered().end(),
                                  [&](const TRegistered& r) { return r.cipher == &cipher; });
    return row == Registered().end() ? std::string_view() : row->displayName;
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
