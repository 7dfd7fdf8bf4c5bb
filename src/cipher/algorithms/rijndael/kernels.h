// Rijndael's bulk operations, one set per instruction set. Each works on the
// round keys as TVLM_rijndael holds them: one row per round key, column c
// in word c with row 0 in its low byte, so on a little-endian machine the
// first 16 bytes of a row are the round key in the standard's byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm::rijndael {

using TRoundKey = std::array<std::uint32_t, 8>;

struct TKernel {
    const char* name;
    // `blocks` independent blocks; in and out are the same buffer or disjoint.
    // encrypt takes the encryption schedule, decrypt the inverse one.
    void (*encrypt)(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks);
    void (*decrypt)(const TRoundKey* inverseKeys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks);
    // CBC encryption; chain is as for TVLM_blockcipher::EncryptBlocksCBC.
    void (*encryptCbc)(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks, std::uint8_t* chain);
    // CBC decryption with the XOR in the last round's stage, chain as for
    // TVLM_blockcipherN::DecryptBlocksCBC. Null where the block layer's own
    // CBC over decrypt is as fast.
    void (*decryptCbc)(const TRoundKey* inverseKeys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks, std::uint8_t* chain);
    // Both schedules of a 16-byte key (rows 0 to 10): the round keys, and
    // the inverse cipher's (InvMixColumns on the inner ones).
    void (*expandKey128)(const std::uint8_t* key, TRoundKey* keys, TRoundKey* inverseKeys);
};

// Table lookups in plain C++: runs anywhere and is the reference.
extern const TKernel TableKernel;

#ifdef VLM_RIJNDAEL_X86
// Each in its own unit, built for its instruction set; run only where
// AvailableKernels offers it.
extern const TKernel AesNiKernel;   // AES-NI, eight blocks in flight
extern const TKernel Vaes256Kernel; // VAES on 256-bit registers, sixteen blocks
extern const TKernel Vaes512Kernel; // VAES on 512-bit registers, thirty-two blocks
// The key expansion with AESKEYGENASSIST and AESIMC, which the three share.
void ExpandKey128AesNi(const std::uint8_t* key, TRoundKey* keys, TRoundKey* inverseKeys);
#endif

// The kernels this processor can run, the table kernel first and the
// fastest last; only the table kernel when the portable code is forced.
std::vector<const TKernel*> AvailableKernels();

// The last of AvailableKernels, chosen once.
const TKernel& ActiveKernel();

} // namespace vlm::rijndael
