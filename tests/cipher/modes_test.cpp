// The five chaining modes, for both block sizes, checked against the mode
// model run over a separately keyed copy of the same cipher.
#include <gtest/gtest.h>

#include <random>
#include <type_traits>

#include "support/modemodel.h"
#include "support/modes.h"
#include "support/random.h"
#include "support/testcipher.h"
#include "support/vectors.h"

using vlm::test::Apply;
using vlm::test::Bytes;
using vlm::test::Mode;
using vlm::test::ModeOp;
using vlm::test::Modes;
using vlm::test::RandomBytes;
using vlm::test::TestCipher;

namespace {

// c is the object under test, and ref is a second object with the same key and IV. Expected values
// are computed on ref, so working them out never moves the chaining value that c carries from call
// to call.
template <class Size>
class ModesTest : public ::testing::Test {
protected:
    static constexpr std::size_t BlockBytes = Size::value;
    using Cipher = TestCipher<BlockBytes>;

    void SetUp() override
    {
        key = RandomBytes(16, 1);
        iv = RandomBytes(BlockBytes, 2);
        c.Setup(key.data(), Cipher::QueryMaxKeySize(), iv.data());
        ref.Setup(key.data(), Cipher::QueryMaxKeySize(), iv.data());
    }

    // Takes x by value, so the caller's block stays as it was. x must hold exactly BlockBytes
    // bytes, since one whole block is encrypted in place.
    Bytes E(Bytes x)
    {
        ref.EncryptBlock(x.data(), x.data());
        return x;
    }

    Bytes Chain()
    {
        Bytes cv(BlockBytes);
        c.ReadChain(cv.data());
        return cv;
    }

    // cv goes in as the chaining value to start from and comes back as the one the mode leaves
    // behind, ready to compare with Chain().
    Bytes Model(TVLM_ciphermode mode, const Bytes& in, Bytes& cv) { return vlm::test::ModeModel(ref, mode, in, cv); }

    Cipher c, ref;
    Bytes key, iv;
};

using BlockSizes = ::testing::Types<std::integral_constant<std::size_t, 8>, std::integral_constant<std::size_t, 16>>;
TYPED_TEST_SUITE(ModesTest, BlockSizes);

TYPED_TEST(ModesTest, EveryModeFollowsItsEquationsAndRoundTrips)
{
    constexpr std::size_t B = TestFixture::BlockBytes;
    for (const Mode& m : Modes) {
        // The lengths cover no input, a tail alone, whole blocks alone, and blocks with a tail.
        // 100 bytes leave a 4-byte tail for both sizes: 12 * 8 + 4 and 6 * 16 + 4.
        for (std::size_t n : {std::size_t(0), std::size_t(1), B - 1, B, B + 3, 3 * B, 3 * B + 5, std::size_t(100)}) {
            SCOPED_TRACE(std::string(m.name) + " n=" + std::to_string(n));
            const Bytes plain = RandomBytes(n, unsigned(n) + 7);
            // Chaining values carry over between calls, so c must return to the IV here or it
            // would start where the previous length or mode stopped, while the model starts from
            // iv.
            this->c.Rewind();
            Bytes cv = this->iv;
            const Bytes cipher = Apply(this->c, m.encrypt, plain);
            EXPECT_EQ(vlm::test::ToHex(cipher), vlm::test::ToHex(this->Model(m.mode, plain, cv)));
            EXPECT_EQ(vlm::test::ToHex(this->Chain()), vlm::test::ToHex(cv)) << "chaining value after the call";

            this->c.Rewind();
            EXPECT_EQ(Apply(this->c, m.decrypt, cipher), plain);
            // cv still holds the model's value after encryption, so both directions must end on
            // the same chaining value, tail included.
            EXPECT_EQ(vlm::test::ToHex(this->Chain()), vlm::test::ToHex(cv)) << "decryption leaves the same state";
        }
    }
}

TYPED_TEST(ModesTest, InPlaceEqualsSeparateBuffersAndBufferDispatchEqualsDirectCall)
{
    // Five whole blocks and a 3-byte tail, so both paths run with source and destination being the
    // same memory.
    const Bytes plain = RandomBytes(5 * TestFixture::BlockBytes + 3, 11);
    for (const Mode& m : Modes) {
        SCOPED_TRACE(m.name);
        this->c.Rewind();
        const Bytes separate = Apply(this->c, m.encrypt, plain);

        Bytes inPlace = plain;
        this->c.Rewind();
        (this->c.*m.encrypt)(inPlace.data(), inPlace.data(), std::uint32_t(inPlace.size()));
        EXPECT_EQ(inPlace, separate);

        // inPlace now holds the ciphertext, so decrypting it over itself must bring the plaintext
        // back.
        this->c.Rewind();
        (this->c.*m.decrypt)(inPlace.data(), inPlace.data(), std::uint32_t(inPlace.size()));
        EXPECT_EQ(inPlace, plain);

        // So far the method called chose the mode; EncryptBuffer and DecryptBuffer take it from
        // CipherMode instead.
        this->c.CipherMode = m.mode;
        this->c.Rewind();
        EXPECT_EQ(Apply(this->c, &TVLM_blockcipher::EncryptBuffer, plain), separate);
        this->c.Rewind();
        EXPECT_EQ(Apply(this->c, &TVLM_blockcipher::DecryptBuffer, separate), plain);
    }
}

TYPED_TEST(ModesTest, CallsChainThroughTheChainingValue)
{
    constexpr std::size_t B = TestFixture::BlockBytes;
    const Bytes plain = RandomBytes(8192 + 3, 5);
    for (const Mode& m : Modes) {
        SCOPED_TRACE(m.name);
        this->c.Rewind();
        const Bytes whole = Apply(this->c, m.encrypt, plain);
        // Splits at multiples of B never show in the output.
        this->c.Rewind();
        // 8192 is a multiple of both block sizes (1024 blocks of 8 bytes, 512 of 16), so the
        // second call gets just the 3-byte tail and must key it from the chaining value left by
        // the first.
        Bytes pieces = Apply(this->c, m.encrypt, Bytes(plain.begin(), plain.begin() + 8192));
        const Bytes rest = Apply(this->c, m.encrypt, Bytes(plain.begin() + 8192, plain.end()));
        pieces.insert(pieces.end(), rest.begin(), rest.end());
        EXPECT_EQ(pieces, whole);

        // A split inside a block does, except in CFB-8.
        this->c.Rewind();
        Bytes odd = Apply(this->c, m.encrypt, Bytes(plain.begin(), plain.begin() + 3));
        // The rest of the first block, 5 or 13 bytes, is again shorter than a block. It starts on
        // a fresh keystream block instead of going on at byte 3 of the previous one.
        const Bytes tail = Apply(this->c, m.encrypt, Bytes(plain.begin() + 3, plain.begin() + B));
        odd.insert(odd.end(), tail.begin(), tail.end());
        const Bytes block(whole.begin(), whole.begin() + B);
        // CFB-8 runs the cipher once for each byte and shifts that byte into the chaining value,
        // so there is no partly used block for a split to cut.
        if (m.mode == cmCFB8bit)
            EXPECT_EQ(odd, block);
        else
            EXPECT_NE(odd, block);
    }
}

TYPED_TEST(ModesTest, ShortMessagesAgreeAcrossFeedbackModes)
{
    constexpr std::size_t B = TestFixture::BlockBytes;
    const Bytes plain = RandomBytes(B - 3, 3);
    // A message shorter than a block is all tail, and these modes treat a tail alike: XOR with the
    // encrypted chaining value. One expected result therefore serves them all.
    const Bytes keystream = this->E(this->iv);
    Bytes expected = plain;
    XorBuffer(expected.data(), keystream.data(), std::uint32_t(expected.size()));
    for (const Mode& m : Modes) {
        // In CFB-8 only the first byte depends on E(IV) alone; each later one needs another
        // encryption of the shifted register.
        if (m.mode == cmCFB8bit)
            continue;
        SCOPED_TRACE(m.name);
        this->c.Rewind();
        EXPECT_EQ(Apply(this->c, m.encrypt, plain), expected);
        // CTR keeps the counter as its chaining value, so it ends at IV + 1. The others keep the
        // whole block E(IV), although only its first B - 3 bytes were used.
        Bytes cv = m.mode == cmCTR ? this->iv : keystream;
        if (m.mode == cmCTR)
            vlm::test::IncrementCounter(cv);
        EXPECT_EQ(this->Chain(), cv);
    }
}

TYPED_TEST(ModesTest, CounterWrapsAroundTheWholeBlock)
{
    constexpr std::size_t B = TestFixture::BlockBytes;
    const Bytes ones(B, 0xFF), zeros(B, 0x00);
    this->c.LoadIV(ones.data());
    // Encrypting zeros yields the keystream itself, so each output block can be compared directly
    // with the encryption of its counter.
    const Bytes keystream = Apply(this->c, &TVLM_blockcipher::EncryptModeCTR, Bytes(2 * B, 0));
    EXPECT_EQ(Bytes(keystream.begin(), keystream.begin() + B), this->E(ones));
    // Adding one to a block of 0xFF bytes must carry through every byte and give zeros; a counter
    // confined to part of the block would leave 0xFF bytes behind.
    EXPECT_EQ(Bytes(keystream.begin() + B, keystream.end()), this->E(zeros));

    // A 3-byte tail advances the counter for the next call.
    this->c.LoadIV(ones.data());
    Apply(this->c, &TVLM_blockcipher::EncryptModeCTR, Bytes(3, 0));
    EXPECT_EQ(this->Chain(), zeros);
}

TYPED_TEST(ModesTest, CbcSplitInsideABlockDiffersFromOneCall)
{
    // 3 + 5 bytes: the first call's tail leaves E(IV), and the second call's
    // bytes are again a tail, keyed by E(E(IV)).
    const Bytes plain = RandomBytes(TestFixture::BlockBytes, 9);
    this->c.Rewind();
    Apply(this->c, &TVLM_blockcipher::EncryptModeCBC, Bytes(plain.begin(), plain.begin() + 3));
    EXPECT_EQ(this->Chain(), this->E(this->iv));
    // Ending at byte 8 rather than at the block's end keeps this call at 5 bytes for both sizes,
    // below a whole block even when blocks have 8 bytes.
    const Bytes second = Apply(this->c, &TVLM_blockcipher::EncryptModeCBC, Bytes(plain.begin() + 3, plain.begin() + 8));
    Bytes expected(plain.begin() + 3, plain.begin() + 8);
    const Bytes ks = this->E(this->E(this->iv));
    XorBuffer(expected.data(), ks.data(), 5);
    EXPECT_EQ(second, expected);
}

TYPED_TEST(ModesTest, KeyingSetsTheVectors)
{
    constexpr std::size_t B = TestFixture::BlockBytes;
    EXPECT_EQ(this->Chain(), this->iv);

    typename TestFixture::Cipher noIv;
    noIv.Setup(this->key.data(), 64, nullptr);
    // E() encrypts with ref, so ref has to take the same 64-bit key as noIv before the comparison
    // below means anything.
    this->ref.Setup(this->key.data(), 64, nullptr);
    Bytes cv(B);
    noIv.ReadChain(cv.data());
    EXPECT_EQ(cv, this->E(Bytes(B, 0))) << "no iv: the encryption of the zero block";

    const Bytes block = RandomBytes(B, 4);
    const Bytes cipher = Apply(noIv, &TVLM_blockcipher::EncryptModeCBC, block);
    noIv.ReadChain(cv.data());
    // After a whole CBC block the chaining value is that ciphertext block.
    EXPECT_EQ(cv, cipher);
}

TYPED_TEST(ModesTest, UnkeyedObjectsRaiseBeforeTouchingAnything)
{
    constexpr std::size_t B = TestFixture::BlockBytes;
    typename TestFixture::Cipher fresh;
    // A wiped object must be indistinguishable from one that was never keyed, so the loop puts
    // both through the same checks.
    this->c.Wipe();
    for (auto* cipher : {&fresh, &this->c}) {
        EXPECT_EQ(cipher->InitVectorBytes(), Bytes(B, 0xFF));
        EXPECT_EQ(cipher->ChainVectorBytes(), Bytes(B, 0xFF));
        EXPECT_EQ(cipher->KeySchedule()[0], 0xA5);
        for (const Mode& m : Modes)
            for (ModeOp op : {m.encrypt, m.decrypt, ModeOp(&TVLM_blockcipher::EncryptBuffer),
                              ModeOp(&TVLM_blockcipher::DecryptBuffer)})
                for (std::uint32_t n : {0u, 3u, std::uint32_t(2 * B)}) {
                    // The buffer is input and output at once and has room for the longest n. Its
                    // 0x5A fill would show any byte written before the exception, and n = 0 must
                    // raise as well.
                    Bytes out(2 * B, 0x5A);
                    try {
                        ((*cipher).*op)(out.data(), out.data(), n);
                        ADD_FAILURE() << m.name << " did not raise";
                    } catch (const EVLM_blockcipher& e) {
                        EXPECT_STREQ(e.what(), "Cipher not initialized");
                    }
                    EXPECT_EQ(out, Bytes(2 * B, 0x5A));
                }
        Bytes v(B);
        EXPECT_THROW(cipher->Rewind(), EVLM_blockcipher);
        EXPECT_THROW(cipher->LoadIV(v.data()), EVLM_blockcipher);
        EXPECT_THROW(cipher->ReadChain(v.data()), EVLM_blockcipher);
        EXPECT_THROW(cipher->EncryptText("x"), EVLM_blockcipher);
        // The refused LoadIV was given a block of zeros, so a vector still all 0xFF shows that it
        // raised before copying anything.
        EXPECT_EQ(cipher->ChainVectorBytes(), Bytes(B, 0xFF));
    }
}

TYPED_TEST(ModesTest, ZeroBytesLeaveTheChainingValueAlone)
{
    for (const Mode& m : Modes) {
        // Five bytes move the chaining value off the IV first, so an empty call that rewound would
        // be noticed.
        Apply(this->c, m.encrypt, Bytes(5));
        const Bytes before = this->Chain();
        Apply(this->c, m.encrypt, Bytes());
        Apply(this->c, m.decrypt, Bytes());
        EXPECT_EQ(this->Chain(), before) << m.name;
    }
}

TYPED_TEST(ModesTest, ModeChangesNeitherRewindNorTouchTheVectors)
{
    // One block moves the chaining value away from the IV; otherwise a rewind caused by the mode
    // change would go unseen.
    Apply(this->c, &TVLM_blockcipher::EncryptModeCBC, Bytes(TestFixture::BlockBytes));
    const Bytes before = this->Chain();
    this->c.CipherMode = cmOFB;
    EXPECT_EQ(this->Chain(), before);
    // The block size belongs to the algorithm: a request for 1024 bits must leave it at 64 or 128.
    this->c.SetBlockSize(1024);
    EXPECT_EQ(this->c.BlockSize(), int(TestFixture::BlockBytes * 8));
}

} // namespace
