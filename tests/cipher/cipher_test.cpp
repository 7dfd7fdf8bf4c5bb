// The cipher base: keying rules, identity, ownership, pass-phrase keying,
// stream processing and the text operations.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>

#include "cipher/base64.h"
#include "cipher/md5.h"
#include "support/random.h"
#include "support/testcipher.h"
#include "support/vectors.h"

using vlm::test::Bytes;
using vlm::test::FromHex;
using Cipher64 = vlm::test::TestCipher<8>;
using Cipher128 = vlm::test::TestCipher<16>;

namespace {

// Runs MD5 by hand through Start, AbsorbText and Finish, giving the pass-phrase tests an expected
// key that does not pass through the cipher. Finish writes into the caller's buffer, so the 16
// bytes must exist before the call.
Bytes Digest(const std::string& text)
{
    TVLM_md5 md5;
    Bytes d(16);
    md5.Start();
    md5.AbsorbText(text);
    md5.Finish(d.data());
    return d;
}

TEST(CipherKeying, KeySizeRule)
{
    const Bytes key(16, 0x42);
    // Sizes are in bits and must be a nonzero multiple of 4 up to the class's maximum, 64 here. 10
    // breaks the step and 68 the maximum. 0xFFFFFFFC is a multiple of 4 too, but rounding it up to
    // bytes by adding 7 wraps to 3, so it catches a range check made after such arithmetic.
    struct Case {
        std::uint32_t bits;
        bool valid;
    } cases[] = {{0, false}, {10, false}, {68, false}, {0xFFFFFFFCu, false},
                 {4, true},  {12, true},  {60, true},  {64, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.bits);
        Cipher64 c;
        c.Setup(key.data(), 64); // a keyed object that then fails is left unkeyed
        if (k.valid) {
            EXPECT_NO_THROW(c.Setup(key.data(), k.bits));
            EXPECT_TRUE(c.IsKeyed());
        } else {
            // A handler for EVLM_cipher also takes classes derived from it, so the
            // EVLM_blockcipher handler has to stand first to tell the two apart. EXPECT_THROW
            // could check neither this nor the message.
            try {
                c.Setup(key.data(), k.bits);
                ADD_FAILURE() << "accepted";
            } catch (const EVLM_blockcipher&) {
                ADD_FAILURE() << "wrong exception class";
            } catch (const EVLM_cipher& e) {
                EXPECT_STREQ(e.what(), "Invalid key size");
            }
            EXPECT_FALSE(c.IsKeyed());
            EXPECT_EQ(c.ChainVectorBytes(), Bytes(8, 0xFF));
            EXPECT_EQ(c.KeySchedule()[0], 0xA5) << "wiped, not left with the old key";
        }
    }
    // The limit belongs to the class, not to the base: 128 passes here although Cipher64 stops at
    // 64, and 132 fails on size alone, since it is a multiple of 4.
    Cipher128 wide;
    EXPECT_NO_THROW(wide.Setup(key.data(), 128));
    EXPECT_THROW(wide.Setup(key.data(), 132), EVLM_cipher);
}

TEST(CipherKeying, NewObjectIsUnkeyedAndMayBeWiped)
{
    Cipher64 c;
    EXPECT_FALSE(c.IsKeyed());
    EXPECT_EQ(c.CipherMode, cmCBC);
    c.Wipe();
    EXPECT_FALSE(c.IsKeyed());
}

TEST(CipherIdentity, ClassValueAnswersWithoutAnObjectAndIgnoresWrites)
{
    const TVLM_cipherclass& cls = CipherClassOf<Cipher64>();
    EXPECT_EQ(cls.QueryId(), 99u);
    EXPECT_EQ(cls.QueryAlgorithm(), "Test");
    EXPECT_EQ(cls.QueryMaxKeySize(), 64u);
    EXPECT_EQ(cls.QueryBlockSize(), 64u);
    EXPECT_EQ(CipherClassOf<Cipher128>().QueryBlockSize(), 128u);

    std::unique_ptr<TVLM_cipher> c = cls.Create();
    // Compared by address: a cipher class has one class value, and its objects refer back to that
    // same one.
    EXPECT_TRUE(&c->ClassType() == &cls);
    // The setters accept any value and drop it; the getters keep answering with the class's
    // constants, so Id stays 99 after SetId(5).
    c->SetId(5);
    c->SetAlgorithm("Other");
    c->SetMaxKeySize(9);
    EXPECT_EQ(c->Id(), 99);
    EXPECT_EQ(c->Algorithm(), "Test");
    EXPECT_EQ(c->MaxKeySize(), 64);

    TVLM_md5 md5;
    md5.SetId(1);
    md5.SetAlgorithm("x");
    md5.SetHashSize(1);
    EXPECT_EQ(md5.Id(), 16);
    EXPECT_EQ(md5.Algorithm(), "MD5");
    EXPECT_EQ(md5.HashSize(), 128);
    EXPECT_EQ(HashClassOf<TVLM_md5>().QueryHashSize(), 128u);
}

// Counts living objects through a reference to the test's own counter, which therefore has to
// outlive the owner that destroys them.
struct Tracked : TComponent {
    Tracked(TComponent* owner, int& count) : TComponent(owner), alive(count) { ++alive; }
    ~Tracked() override { --alive; }
    int& alive;
};

TEST(Components, OwnerDestroysWhatItOwns)
{
    int alive = 0;
    {
        TComponent owner;
        // Nothing deletes this object or its child here; the owner does so at the end of the
        // scope. The child belongs to a, not to owner, so the destruction has to go down more than
        // one level.
        auto* a = new Tracked(&owner, alive);
        new Tracked(a, alive);
        auto* early = new Tracked(&owner, alive);
        EXPECT_EQ(alive, 3);
        // Were it still listed, the owner would delete it a second time at the end of the scope.
        // The count is then 1 because only direct children are counted, not the one a owns.
        delete early; // leaves its owner's list
        EXPECT_EQ(owner.ComponentCount(), 1u);
        TVLM_cipher& owned = CipherClassOf<Cipher64>().Create(owner);
        EXPECT_EQ(owned.Owner(), &owner);
    }
    EXPECT_EQ(alive, 0);
}

TEST(PassphraseKeying, KeyIsTheLeadingDigestBytesAndIvIsDerived)
{
    // The last phrase is built with an explicit length, so its NUL byte is part of it. Together
    // with 0xff it would expose handling that stops at NUL.
    for (const std::string& pass : {std::string(), std::string("secret"), std::string("\0\xff", 2)}) {
        const Bytes digest = Digest(pass);
        Cipher64 narrow;
        Cipher128 wide;
        narrow.SetupFromPassphrase(pass, HashClassOf<TVLM_md5>());
        wide.SetupFromPassphrase(pass, HashClassOf<TVLM_md5>());
        EXPECT_EQ(narrow.ScheduledKey, Bytes(digest.begin(), digest.begin() + 8));
        EXPECT_EQ(wide.ScheduledKey, digest);
        EXPECT_EQ(narrow.ComponentCount(), 0u) << "hash object freed";

        // Keyed with the digest and no iv, Setup derives the chain vector itself. Equal vectors
        // show that pass-phrase keying ends in the same derivation.
        Cipher64 direct;
        direct.Setup(digest.data(), 64);
        EXPECT_EQ(direct.ChainVectorBytes(), narrow.ChainVectorBytes());
    }
    // Ties the helper to the published MD5 of the empty string; otherwise the checks above would
    // only compare our MD5 with itself.
    EXPECT_EQ(vlm::test::ToHex(Digest("")), "d41d8cd98f00b204e9800998ecf8427e");
}

// A hash whose Finish fails, to see the keying's replacement exception.
class BrokenHash final : public TVLM_hash {
public:
    using TVLM_hash::TVLM_hash;
    static std::uint32_t QueryId() { return 0; }
    static std::string QueryAlgorithm() { return "Broken"; }
    static std::uint32_t QueryHashSize() { return 128; }
    static bool RunSelfTest() { return false; }
    const TVLM_hashclass& ClassType() const override { return HashClassOf<BrokenHash>(); }
    // Start and Absorb succeed so that the failure comes at Finish, when the hash object already
    // exists and has to be cleaned up.
    void Start() override { SetStarted(true); }
    void Finish(std::uint8_t*) override { throw std::runtime_error("disk on fire"); }
    void Wipe() override { SetStarted(false); }
    void Absorb(const std::uint8_t*, std::uint32_t) override {}
};

TEST(PassphraseKeying, FailuresAreReplacedAndLeaveTheObjectUnkeyed)
{
    Cipher64 c;
    // Keys the object first, so that the failed attempt has an old key to remove.
    c.SetupFromPassphrase("old", HashClassOf<TVLM_md5>());
    try {
        c.SetupFromPassphrase("new", HashClassOf<BrokenHash>());
        ADD_FAILURE() << "no exception";
    } catch (const EVLM_cipher& e) {
        EXPECT_STREQ(e.what(), "Unable to allocate sufficient memory for hash digest");
    }
    EXPECT_FALSE(c.IsKeyed());
    EXPECT_EQ(c.ComponentCount(), 0u) << "the hash object was destroyed";
}

// Records each request and serves bytes from a buffer that may run short.
class RecordingStream final : public TVLM_stream {
public:
    explicit RecordingStream(Bytes served = {}) : data(std::move(served)) {}
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override
    {
        reads.push_back(count);
        // Serves what is left when the request is larger: with 10000 bytes, the second request for
        // 8192 gets 1808 and a third gets 0. pos never passes the size, so the subtraction cannot
        // wrap.
        const auto n = std::uint32_t(std::min<std::size_t>(count, data.size() - pos));
        std::copy_n(data.begin() + pos, n, buffer);
        pos += n;
        return n;
    }
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override
    {
        writes.push_back(count);
        written.insert(written.end(), buffer, buffer + count);
        return count;
    }
    std::uint64_t Size() override { return data.size(); }

    Bytes data, written;
    std::size_t pos = 0;
    std::vector<std::uint32_t> reads, writes;
};

TEST(Streams, ChunksOf8192AndOneCallResult)
{
    struct Case {
        std::uint32_t size;
        std::vector<std::uint32_t> reads;
    } cases[] = {{0, {}}, {8192, {8192}}, {8193, {8192, 1}}, {20000, {8192, 8192, 3616}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.size);
        const Bytes plain = vlm::test::RandomBytes(k.size, static_cast<std::uint32_t>(k.size));
        // One object works in chunks and its twin in a single call, and the results must be equal.
        // 8192 is a whole number of 8-byte blocks, so only the last chunk can end in a partial
        // block, as with the single byte left over from 8193.
        Cipher64 c, whole;
        c.SetupFromPassphrase("pw", HashClassOf<TVLM_md5>());
        whole.SetupFromPassphrase("pw", HashClassOf<TVLM_md5>());
        RecordingStream in(plain), out;
        EXPECT_EQ(c.EncryptFromStream(in, out, k.size), k.size);
        EXPECT_EQ(in.reads, k.reads);
        Bytes expected(plain.size());
        whole.EncryptBuffer(plain.data(), expected.data(), k.size);
        EXPECT_EQ(out.written, expected);

        // Encryption has moved the chain on; decryption must start from the initial vector again.
        c.Rewind();
        RecordingStream back(out.written), restored;
        EXPECT_EQ(c.DecryptFromStream(back, restored, k.size), k.size);
        EXPECT_EQ(restored.written, plain);
    }
}

TEST(Streams, ShortSourceWritesExactlyWhatWasRead)
{
    Cipher64 c;
    c.SetupFromPassphrase("pw", HashClassOf<TVLM_md5>());
    RecordingStream in(vlm::test::RandomBytes(10000, 10000)), out;
    EXPECT_EQ(c.EncryptFromStream(in, out, 20000), 10000u);
    EXPECT_EQ(in.reads, (std::vector<std::uint32_t>{8192, 8192, 3616})) << "the chunk count is fixed by byteCount";
    // Each read is followed by a write of exactly what it returned, even when that is nothing.
    EXPECT_EQ(out.writes, (std::vector<std::uint32_t>{8192, 1808, 0}));
}

TEST(Streams, UnkeyedObjectReadsOneChunkAndWritesNothing)
{
    Cipher64 c;
    RecordingStream empty, sink;
    // A count of zero makes no chunk, so even an unkeyed object returns normally; the missing key
    // is noticed only when a chunk is processed, after its read and before its write.
    EXPECT_EQ(c.EncryptFromStream(empty, sink, 0), 0u);
    RecordingStream in(vlm::test::RandomBytes(100, 100));
    EXPECT_THROW(c.EncryptFromStream(in, sink, 100), EVLM_blockcipher);
    EXPECT_EQ(in.reads.size(), 1u);
    EXPECT_TRUE(sink.writes.empty());
}

TEST(CipherMode, ValuesOutsideTheFiveAreRefusedBeforeAnyByteMoves)
{
    Cipher64 keyed, unkeyed;
    keyed.SetupFromPassphrase("pw", HashClassOf<TVLM_md5>());
    const Bytes chain = keyed.ChainVectorBytes();
    const Bytes plain = vlm::test::RandomBytes(100, 100);
    // An unkeyed object also throws EVLM_blockcipher, so only the message shows that the mode was
    // refused, and that it was checked before the key.
    const auto expectRefused = [](auto&& op) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const EVLM_blockcipher& e) {
            EXPECT_STREQ(e.what(), "Invalid cipher mode");
        }
    };
    for (Cipher64* c : {&keyed, &unkeyed})
        for (const auto mode : {TVLM_ciphermode(cmCTR + 1), TVLM_ciphermode(255)}) {
            SCOPED_TRACE(c == &keyed ? "keyed" : "unkeyed");
            SCOPED_TRACE(int(mode));
            c->CipherMode = mode;
            Bytes data = plain, out(plain.size(), 0xA5);
            expectRefused([&] { c->EncryptBuffer(plain.data(), out.data(), 100); });
            expectRefused([&] { c->DecryptBuffer(plain.data(), out.data(), 100); });
            expectRefused([&] { c->EncryptBuffer(data.data(), data.data(), 100); });
            EXPECT_EQ(out, Bytes(plain.size(), 0xA5));
            EXPECT_EQ(data, plain);
            RecordingStream in(plain), sink;
            expectRefused([&] { c->EncryptFromStream(in, sink, 100); });
            expectRefused([&] { c->DecryptFromStream(in, sink, 100); });
            EXPECT_TRUE(sink.written.empty()) << "nothing passes through unencrypted";
        }
    // Refused calls must not advance the chain, or the next valid call would give different
    // output.
    EXPECT_EQ(keyed.ChainVectorBytes(), chain);
}

TEST(TextOperations, AlwaysCfb8AndChainedAcrossCalls)
{
    const Bytes key = FromHex("00112233445566778899aabbccddeeff");
    const Bytes iv = FromHex("0f0e0d0c0b0a09080706050403020100");
    Cipher128 c, ref;
    c.Setup(key.data(), 128, iv.data());
    ref.Setup(key.data(), 128, iv.data());
    // The explicit length of 9 keeps the leading NUL: two bytes, six characters with their spaces,
    // and 0x80. Nine bytes make exactly 12 Base64 characters, with no padding.
    const std::string s("\x00\xff text \x80", 9);

    const std::string text = c.EncryptText(s);
    Bytes cfb(s.size());
    ref.EncryptModeCFB8bit(reinterpret_cast<const std::uint8_t*>(s.data()), cfb.data(), std::uint32_t(s.size()));
    EXPECT_EQ(text, Base64EncodeText(std::string(cfb.begin(), cfb.end()))) << "CBC mode set, CFB-8 used";
    EXPECT_EQ(text.size(), 12u);

    EXPECT_NE(c.EncryptText(s), text) << "no rewind between calls";
    c.Rewind();
    EXPECT_EQ(c.EncryptText(s), text);

    Bytes before(16), after(16);
    c.ReadChain(before.data());
    EXPECT_EQ(c.EncryptText(""), "");
    EXPECT_EQ(c.DecryptText(""), "");
    c.ReadChain(after.data());
    EXPECT_EQ(before, after);

    // A fresh object stands where c stood before its first call, which is the state that text was
    // made in.
    Cipher128 d;
    d.Setup(key.data(), 128, iv.data());
    EXPECT_EQ(d.DecryptText(text), s);
}

} // namespace
