// The modes hand independent blocks to the algorithms several at a time and
// CBC encryption a whole run at a time. Every cipher, in every mode, must
// give what the mode's equations give one EncryptBlock at a time, for block
// counts around the lane widths and the block layer's group size, in place
// and into separate buffers, with the chaining value right after each call.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "support/modemodel.h"
#include "support/modes.h"
#include "support/random.h"
#include "support/testcipher.h"
#include "support/vectors.h"

using namespace vlm::test;

namespace {

// Around 2, 4, 8, 16 and 32 lanes, and the groups of 1024 bytes (64 or 128 blocks).
constexpr std::size_t BlockCounts[] = {0,  1,  2,  3,  4,  5,  7,  8,   9,   15,  16,
                                       17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200};

void CheckAgainstModel(const TVLM_cipherclass& cls)
{
    SCOPED_TRACE(cls.QueryAlgorithm());
    std::mt19937 rng(cls.QueryId());
    const std::size_t B = cls.QueryBlockSize() / 8;
    const std::uint32_t keyBits = cls.QueryMaxKeySize();
    const Bytes key = RandomBytes(rng, keyBits / 8), iv = RandomBytes(rng, B);
    const auto cipherOwner = cls.Create(), modelOwner = cls.Create();
    auto& cipher = static_cast<TVLM_blockcipher&>(*cipherOwner);
    auto& model = static_cast<TVLM_blockcipher&>(*modelOwner);
    cipher.Setup(key.data(), keyBits, iv.data());
    model.Setup(key.data(), keyBits, iv.data());

    const auto chain = [&] {
        Bytes cv(B);
        cipher.ReadChain(cv.data());
        return cv;
    };
    for (const Mode& m : Modes)
        for (bool inPlace : {false, true}) {
            // Each count as one call, and a tail of a few bytes after the
            // last, so that the calls chain into one another.
            std::vector<Bytes> plain, expected, cvAfter;
            Bytes cv = iv;
            for (std::size_t count : BlockCounts) {
                plain.push_back(RandomBytes(rng, count * B + (count == 200 ? 5 : 0)));
                expected.push_back(ModeModel(model, m.mode, plain.back(), cv));
                cvAfter.push_back(cv);
            }
            const auto run = [&](ModeOp op, const Bytes& in) {
                if (!inPlace)
                    return Apply(cipher, op, in);
                Bytes buffer = in;
                (cipher.*op)(buffer.data(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
                return buffer;
            };
            for (const bool decrypt : {false, true}) {
                cipher.Rewind();
                for (std::size_t i = 0; i < plain.size(); ++i) {
                    SCOPED_TRACE(std::string(m.name) + (decrypt ? " decrypt, " : " encrypt, ") +
                                 std::to_string(plain[i].size()) + " bytes" + (inPlace ? " in place" : ""));
                    if (decrypt)
                        ASSERT_EQ(ToHex(run(m.decrypt, expected[i])), ToHex(plain[i]));
                    else
                        ASSERT_EQ(ToHex(run(m.encrypt, plain[i])), ToHex(expected[i]));
                    ASSERT_EQ(ToHex(chain()), ToHex(cvAfter[i]));
                }
            }
        }
}

} // namespace

TEST(MultiBlock, EveryCipherEveryModeEqualsOneBlockAtATime)
{
    for (const TVLM_cipherclass* cls : CipherClasses())
        CheckAgainstModel(*cls);
}

// The block layer's defaults, over an algorithm that has only one-block operations.
TEST(MultiBlock, DefaultsEqualOneBlockAtATime)
{
    CheckAgainstModel(CipherClassOf<TestCipher<8>>());
    CheckAgainstModel(CipherClassOf<TestCipher<16>>());
}

namespace {

// Several chains at once against each chain on its own: groups of every
// size around the lanes and the 32 chains of one call, lengths that mix
// nothing, a tail alone, a block and a tail, long and short, in place and
// into separate buffers, with each chain value as EncryptModeCBC leaves it.
void CheckChainsAgainstOneChain(const TVLM_cipherclass& cls)
{
    SCOPED_TRACE(cls.QueryAlgorithm());
    std::mt19937 rng(cls.QueryId() + 1);
    const std::size_t B = cls.QueryBlockSize() / 8;
    const std::uint32_t keyBits = cls.QueryMaxKeySize();
    const Bytes key = RandomBytes(rng, keyBits / 8);
    const auto cipherOwner = cls.Create(), modelOwner = cls.Create();
    auto& cipher = static_cast<TVLM_blockcipher&>(*cipherOwner);
    auto& model = static_cast<TVLM_blockcipher&>(*modelOwner);
    cipher.Setup(key.data(), keyBits);
    const std::size_t lengths[] = {0, 1, B - 1, B, B + 1, 2 * B, 5 * B + 3, 40 * B, 200 * B + 7, 1031};
    for (const std::size_t chains : {1, 2, 3, 4, 5, 8, 31, 32, 33, 70})
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::to_string(chains) + " chains" + (inPlace ? " in place" : ""));
            std::vector<Bytes> plain, out, cv, expected, expectedCv;
            for (std::size_t c = 0; c < chains; ++c) {
                plain.push_back(RandomBytes(rng, lengths[rng() % std::size(lengths)]));
                cv.push_back(RandomBytes(rng, B));
                model.Setup(key.data(), keyBits, cv.back().data());
                expected.push_back(Apply(model, &TVLM_blockcipher::EncryptModeCBC, plain.back()));
                expectedCv.push_back(Bytes(B));
                model.ReadChain(expectedCv.back().data());
                out.push_back(inPlace ? plain.back() : Bytes(plain.back().size(), 0xEE));
            }
            std::vector<TVLM_cbcchain> spans;
            for (std::size_t c = 0; c < chains; ++c)
                spans.push_back({inPlace ? out[c].data() : plain[c].data(), out[c].data(),
                                 static_cast<std::uint32_t>(plain[c].size()), cv[c].data()});
            cipher.EncryptChainsCBC(spans);
            for (std::size_t c = 0; c < chains; ++c) {
                SCOPED_TRACE("chain " + std::to_string(c) + ", " + std::to_string(plain[c].size()) + " bytes");
                ASSERT_EQ(ToHex(out[c]), ToHex(expected[c]));
                ASSERT_EQ(ToHex(cv[c]), ToHex(expectedCv[c]));
            }
        }
}

} // namespace

TEST(MultiBlock, ChainsAtOnceEqualEachChainAlone)
{
    for (const TVLM_cipherclass* cls : CipherClasses())
        CheckChainsAgainstOneChain(*cls);
    CheckChainsAgainstOneChain(CipherClassOf<TestCipher<8>>());
    CheckChainsAgainstOneChain(CipherClassOf<TestCipher<16>>());
}
