// A stream handed over in pieces of any size gives what one cipher call over
// the whole gives (the file format), in place or not, both ways, and takes
// nothing after its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "cipher/registry.h"
#include "job/cipherstream.h"
#include "support/random.h"

using namespace vlm::test;

namespace {

// One call over the whole input, as a file run of that length makes it.
Bytes OneCall(TFileJobDirection direction, const TVLM_cipherclass& algorithm, const TPassphraseKey& key, Bytes data)
{
    const auto cipher = algorithm.Create();
    key.Key(*cipher);
    if (direction == TFileJobDirection::Encrypt)
        cipher->EncryptBuffer(data.data(), data.data(), static_cast<std::uint32_t>(data.size()));
    else
        cipher->DecryptBuffer(data.data(), data.data(), static_cast<std::uint32_t>(data.size()));
    return data;
}

// Pieces of random sizes (empty ones among them), every other one in place.
Bytes InPieces(TFileJobDirection direction, const TVLM_cipherclass& algorithm, const TPassphraseKey& key,
               const Bytes& data, std::mt19937& rng)
{
    TCipherStream stream(direction, algorithm, key);
    Bytes result, piece;
    const std::size_t largest = rng() % 2 ? 40 : 20000;
    for (std::size_t at = 0, i = 0; at < data.size(); ++i) {
        const std::size_t n = std::min<std::size_t>(rng() % (largest + 1), data.size() - at);
        const std::size_t held = stream.Held();
        piece.assign(data.begin() + at, data.begin() + at + n);
        piece.resize(n + held);
        std::size_t written;
        if (i % 2 == 0) {
            written = stream.Update({piece.data(), n}, piece.data());
        } else {
            Bytes out(n + held);
            written = stream.Update({piece.data(), n}, out.data());
            piece = out;
        }
        EXPECT_EQ(written, (at + n) / stream.BlockSize() * stream.BlockSize() - (at - held));
        result.insert(result.end(), piece.begin(), piece.begin() + written);
        at += n;
    }
    Bytes tail(TCipherStream::MaxHeld);
    result.insert(result.end(), tail.begin(), tail.begin() + stream.Final(tail.data()));
    return result;
}

TEST(CipherStream, PiecesGiveOneCallsResultBothWays)
{
    std::mt19937 rng(37);
    const TPassphraseKey key("pieces");
    for (const TVLM_cipherclass* algorithm : CipherClasses())
        for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 8191u, 8192u, 8193u, 100003u}) {
            SCOPED_TRACE(algorithm->QueryAlgorithm() + ", " + std::to_string(length) + " bytes");
            const Bytes plain = RandomBytes(rng, length);
            const Bytes encrypted = OneCall(TFileJobDirection::Encrypt, *algorithm, key, plain);
            for (int run = 0; run < 3; ++run) {
                EXPECT_EQ(InPieces(TFileJobDirection::Encrypt, *algorithm, key, plain, rng), encrypted);
                EXPECT_EQ(InPieces(TFileJobDirection::Decrypt, *algorithm, key, encrypted, rng), plain);
            }
        }
}

TEST(CipherStream, NothingAfterTheEnd)
{
    TCipherStream stream(TFileJobDirection::Encrypt, *CipherClasses().front(), TPassphraseKey("end"));
    std::uint8_t bytes[TCipherStream::MaxHeld + 3] = {1, 2, 3};
    EXPECT_EQ(stream.Update({bytes, 3}, bytes), 0u);
    EXPECT_EQ(stream.Final(bytes), 3u);
    EXPECT_THROW(stream.Update({bytes, 3}, bytes), EStreamFinished);
    EXPECT_THROW(stream.Final(bytes), EStreamFinished);
}

} // namespace
