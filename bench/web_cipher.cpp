// The wasm cipher's own speed, without the page: CBC on 1 MiB in each
// direction for each block cipher, the best of 40 runs, built with the page's
// flags and run under node (docs/BENCHMARKS.md, "The page"):
//
//   cmake --build build-web --target vellumor_web_cipher_bench
//   node build-web/bin/vellumor_web_cipher_bench.js
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cipher/registry.h"

namespace {

using TClock = std::chrono::steady_clock;

double BestRate(TVLM_blockcipher& cipher, bool decrypt, std::vector<std::uint8_t>& buffer)
{
    const auto size = static_cast<std::uint32_t>(buffer.size());
    TClock::duration fastest = TClock::duration::max();
    for (int run = 0; run < 40; ++run) {
        const TClock::time_point before = TClock::now();
        if (decrypt)
            cipher.DecryptModeCBC(buffer.data(), buffer.data(), size);
        else
            cipher.EncryptModeCBC(buffer.data(), buffer.data(), size);
        fastest = std::min(fastest, TClock::now() - before);
    }
    return size / std::chrono::duration<double>(fastest).count() / 1e6;
}

} // namespace

int main()
{
    std::vector<std::uint8_t> buffer(1 << 20);
    const std::uint8_t digest[16] = {};
    std::printf("| algorithm | CBC encrypt MB/s | CBC decrypt MB/s |\n|---|---:|---:|\n");
    for (const TVLM_cipherclass* cipherClass : CipherClasses()) {
        const auto cipher = cipherClass->Create();
        auto* block = dynamic_cast<TVLM_blockcipher*>(cipher.get());
        if (!block)
            continue;
        block->SetupFromDigest(digest, 128);
        const double encrypt = BestRate(*block, false, buffer);
        const double decrypt = BestRate(*block, true, buffer);
        std::printf("| %s | %.0f | %.0f |\n", CipherDisplayName(*cipherClass).data(), encrypt, decrypt);
    }
}
