// The age half of export-age measured alone: ChaCha20-Poly1305 (libsodium,
// as the age writer calls it) sealing MIB MiB in 64 KiB chunks on one
// thread, for bench/age.sh to time beside the export and the decryption.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "job/age.h"

int main(int argc, char** argv)
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 256;
    if (mib <= 0) {
        std::fputs("usage: vellumor-age-bench [MIB]\n", stderr);
        return 2;
    }
    std::vector<std::uint8_t> plain(AgeChunkSize, 0x5a), sealed(AgeChunkSize + AeadTagSize);
    TSymmetricKey key;
    FillRandom(key);
    std::uint8_t sum = 0;
    for (long i = 0; i < mib * 16; ++i) {
        TAeadNonce nonce{};
        nonce[10] = static_cast<std::uint8_t>(i);
        AeadSeal(key, nonce, plain, sealed);
        sum ^= sealed[0]; // kept, so that no seal is optimised away
    }
    std::printf("%d\n", sum);
    return 0;
}
