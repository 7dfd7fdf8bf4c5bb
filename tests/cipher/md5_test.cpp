// MD5 against RFC 1321 and the published vector file.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cipher/md5.h"
#include "support/vectors.h"

using vlm::test::Bytes;

namespace {

// With piece 0 the whole input goes through one Absorb call. Any other piece cuts it up, and
// std::min shortens the last part: 129 bytes in pieces of 64 are absorbed as 64, 64 and 1.
std::string Md5Hex(const std::uint8_t* p, std::size_t n, std::size_t piece = 0)
{
    TVLM_md5 md5;
    md5.Start();
    if (piece == 0)
        md5.Absorb(p, std::uint32_t(n));
    else
        for (std::size_t i = 0; i < n; i += piece)
            md5.Absorb(p + i, std::uint32_t(std::min(piece, n - i)));
    std::uint8_t d[16];
    md5.Finish(d);
    return vlm::test::ToHex(d, 16);
}

std::string Md5Hex(const std::string& s) { return Md5Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(Md5, Rfc1321TestSuite)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : suite)
        EXPECT_EQ(Md5Hex(message), digest) << '"' << message << '"';
    // The self test is reached both as a static member and through the class object, and both
    // routes must pass.
    EXPECT_TRUE(TVLM_md5::RunSelfTest());
    EXPECT_TRUE(HashClassOf<TVLM_md5>().RunSelfTest());
}

TEST(Md5, VectorFile)
{
    const auto vectors = vlm::test::LoadVectors("md5.vec");
    // Without a minimum count, a file that yields no vectors would let the loop below pass without
    // checking anything.
    ASSERT_GT(vectors.size(), 10u);
    for (const auto& v : vectors) {
        // A vector without an In field stands for the empty message.
        const Bytes in = v.has("In") ? v["In"] : Bytes();
        EXPECT_EQ(Md5Hex(in.data(), in.size()), vlm::test::ToHex(v["Out"])) << "line " << v.line;
    }
}

TEST(Md5, SplitAbsorbGivesTheSameDigest)
{
    std::mt19937 rng(3);
    // MD5 padding needs one marker byte and an 8-byte length. So 55 bytes still fit one 64-byte
    // block, while 56 force a second; the other lengths sit around whole blocks.
    for (std::size_t n : {55, 56, 63, 64, 65, 127, 128, 129, 1000}) {
        Bytes m(n);
        for (auto& b : m)
            b = std::uint8_t(rng());
        const std::string whole = Md5Hex(m.data(), n);
        // Pieces of 3, 63 and 65 do not line up with the 64-byte block, so a call may have to
        // complete a partly filled block and carry the rest over.
        for (std::size_t piece : {1, 3, 63, 64, 65})
            EXPECT_EQ(Md5Hex(m.data(), n, piece), whole) << n << " bytes in pieces of " << piece;
    }
}

TEST(Md5, NotStartedRaisesAndFinishWipes)
{
    TVLM_md5 md5;
    std::uint8_t d[16];
    // A call that returns normally reaches ADD_FAILURE, so a missing exception fails the test as
    // surely as a wrong message does.
    auto expectNotStarted = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EVLM_hash& e) {
            EXPECT_STREQ(e.what(), "Hash not initialized");
        }
    };
    // Even an absorb of zero bytes must raise before Start; the same call is accepted further
    // down, once the hash is started.
    expectNotStarted([&] { md5.Absorb(d, 0); });
    expectNotStarted([&] { md5.AbsorbText("x"); });
    expectNotStarted([&] { md5.Finish(d); });

    md5.Start();
    md5.AbsorbText("abc");
    md5.Absorb(d, 0);
    md5.Finish(d);
    EXPECT_FALSE(md5.IsStarted());
    // The OR is zero only if both count words and the block fill are all zero.
    EXPECT_EQ(md5.BitCountLow() | md5.BitCountHigh() | std::uint32_t(md5.BlockFill()), 0u);
    EXPECT_EQ(md5.DigestState(), (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(md5.BlockBuffer(), (std::array<std::uint8_t, 64>{}));
    expectNotStarted([&] { md5.Finish(d); });
}

TEST(Md5, BitCountCarriesIntoTheHighWord)
{
    // 2^29 - 1 bytes leave the low word at 0xFFFFFFF8; two more carry.
    const std::vector<std::uint8_t> zeros(1 << 20);
    TVLM_md5 md5;
    md5.Start();
    for (int i = 0; i < 511; ++i)
        md5.Absorb(zeros.data(), std::uint32_t(zeros.size()));
    // 511 * 2^20 + 2^20 - 1 = 2^29 - 1 bytes, which is 2^32 - 8 bits. The two bytes absorbed next
    // add 16 bits, giving 2^32 + 8: high word 1, low word 8.
    md5.Absorb(zeros.data(), std::uint32_t(zeros.size() - 1));
    ASSERT_EQ(md5.BitCountLow(), 0xFFFFFFF8u);
    ASSERT_EQ(md5.BitCountHigh(), 0u);
    md5.AbsorbText("ab");
    EXPECT_EQ(md5.BitCountHigh(), 1u);
    EXPECT_EQ(md5.BitCountLow(), 8u);
}

} // namespace

// Several short messages at once give what each gives alone: every length
// a block holds (0 to 55 bytes), every count of lanes used; a message too
// long for one block, or one message too many, is refused.
TEST(Md5, ShortMessagesAtOnceGiveTheirOwnDigests)
{
    std::mt19937 rng(5);
    std::vector<std::string> texts;
    // The text at index n is n bytes long, so an index below also tells the length.
    for (std::size_t n = 0; n <= Md5ShortMessage; ++n) {
        std::string t(n, '\0');
        for (char& c : t)
            c = static_cast<char>(rng());
        texts.push_back(t);
    }
    for (std::size_t first = 0; first < texts.size(); ++first)
        for (std::size_t count = 0; count <= Md5Lanes; ++count) {
            std::vector<std::string_view> messages;
            // Steps of 7 put different lengths side by side, wrapping at the end: with 56 texts,
            // first = 50 gives lengths 50, 1 and 8.
            for (std::size_t l = 0; l < count; ++l)
                messages.push_back(texts[(first + 7 * l) % texts.size()]);
            std::array<std::uint8_t, 16> digests[Md5Lanes]{};
            Md5OfShortMessages(messages, digests);
            for (std::size_t l = 0; l < count; ++l) {
                std::uint8_t alone[16];
                TVLM_md5 md5;
                md5.Start();
                md5.AbsorbText(messages[l]);
                md5.Finish(alone);
                EXPECT_EQ(Bytes(digests[l].begin(), digests[l].end()), Bytes(alone, alone + 16))
                    << "length " << messages[l].size() << " in lane " << l << " of " << count;
            }
        }
    // One element more than the lanes, so that the surplus message below has room for its digest
    // and its refusal cannot be due to a short output array.
    std::array<std::uint8_t, 16> digests[Md5Lanes + 1];
    const std::string tooLong(Md5ShortMessage + 1, 'x');
    const std::string_view oneTooLong[] = {tooLong};
    EXPECT_THROW(Md5OfShortMessages(oneTooLong, digests), EVLM_hash);
    const std::vector<std::string_view> tooMany(Md5Lanes + 1, "x");
    EXPECT_THROW(Md5OfShortMessages(tooMany, digests), EVLM_hash);
}
