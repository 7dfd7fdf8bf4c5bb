#include "registry.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "cast128.h"
#include "cast256.h"
#include "des.h"
#include "ice.h"
#include "md5.h"
#include "rijndael.h"
#include "twofish.h"

std::span<const TVLM_cipherclass* const> CipherClasses()
{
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
    auto same = [algorithm](const std::string& name) {
        return std::equal(name.begin(), name.end(), algorithm.begin(), algorithm.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    for (const TVLM_cipherclass* c : CipherClasses())
        if (same(c->QueryAlgorithm()))
            return c;
    return nullptr;
}
