// The block layer with the real ciphers: the published mode vectors, the
// five modes against Botan 2 on random lengths, and the class registry.
#include <gtest/gtest.h>

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/stream_cipher.h>

#include <random>
#include <set>

#include "cipher/algorithms/cast128/cast128.h"
#include "cipher/algorithms/cast256/cast256.h"
#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/ice/ice.h"
#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/algorithms/twofish/twofish.h"
#include "cipher/md5.h"
#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "support/modes.h"
#include "support/random.h"
#include "support/testcipher.h"
#include "support/vectors.h"

using vlm::test::Apply;
using vlm::test::Bytes;
using vlm::test::ModeOp;
using vlm::test::RandomBytes;

namespace {

// Whether code outside the library can write member m of a C: as a public
// field, or through what its accessor returns.
#define VLM_WRITABLE(C, m)                                                                                             \
    []<class T>() {                                                                                                    \
        return requires(T & c) { c.m = c.m; }                                                                          \
        || requires(T & c) { c.m() = c.m(); };                                                                         \
    }.template operator()<C>()

// State that only keying, wiping and hashing may write: a forged keyed flag
// ran the block operations on an empty schedule, a forged round count, subkey
// or fill level sent them past their tables.
static_assert(!VLM_WRITABLE(TVLM_cipher, IsKeyed));
// The names here must match the classes' own: for a name that does not exist, both forms in the
// macro are simply false and the assertion still holds. Renaming a member means renaming it here.
static_assert(!VLM_WRITABLE(TVLM_hash, IsStarted));
static_assert(!VLM_WRITABLE(TVLM_md5, BlockFill) && !VLM_WRITABLE(TVLM_md5, BitCountHigh) &&
              !VLM_WRITABLE(TVLM_md5, BitCountLow) && !VLM_WRITABLE(TVLM_md5, DigestState) &&
              !VLM_WRITABLE(TVLM_md5, BlockBuffer));
static_assert(!VLM_WRITABLE(TVLM_ice, Rounds) && !VLM_WRITABLE(TVLM_ice, KeySchedule));
static_assert(!VLM_WRITABLE(TVLM_des, KeySchedule));
static_assert(!VLM_WRITABLE(TVLM_cast128, Rounds) && !VLM_WRITABLE(TVLM_cast128, KeySchedule));
static_assert(!VLM_WRITABLE(TVLM_cast256, RotationKeys) && !VLM_WRITABLE(TVLM_cast256, MaskingKeys));
static_assert(!VLM_WRITABLE(TVLM_rijndael, Rounds) && !VLM_WRITABLE(TVLM_rijndael, KeySchedule) &&
              !VLM_WRITABLE(TVLM_rijndael, InverseKeySchedule));
static_assert(!VLM_WRITABLE(TVLM_twofish, KeySchedule) && !VLM_WRITABLE(TVLM_twofish, KeyedSBoxes));
#undef VLM_WRITABLE

// The base step of Setup marks an object keyed without building a schedule;
// only the layers' Setup may run it. The mode stays the caller's to set.
template <class C>
concept BaseSetupCallable = requires(C& c, const std::uint8_t* key)
{
    // The qualified name reaches the base's own Setup, which a derived class's Setup would
    // otherwise hide. Because C is a template parameter, a call that access control forbids makes
    // the concept false instead of stopping the compilation.
    c.TVLM_cipher::Setup(key, 64u);
};
static_assert(!BaseSetupCallable<TVLM_cipher> && !BaseSetupCallable<TVLM_ice> && !BaseSetupCallable<TVLM_rijndael>);
// The other side of the checks above: the block layer's Setup has to stay callable, with the iv
// left out, and CipherMode has to stay assignable.
static_assert(requires(TVLM_blockcipher & c, const std::uint8_t* key) {
    c.Setup(key, 64u);
    c.CipherMode = cmCTR;
});

// Builds a keyed object from its registry name. The key's length in bytes sets the key size in
// bits, and a null iv leaves Setup to derive one.
std::unique_ptr<TVLM_blockcipher> Keyed(const std::string& algorithm, const Bytes& key, const Bytes* iv)
{
    const TVLM_cipherclass* cls = FindCipherClass(algorithm);
    // An unknown name comes back as null; throwing reports the name instead of dereferencing it.
    if (!cls)
        throw std::runtime_error("no cipher " + algorithm);
    // Create returns a pointer to the cipher base, so ownership is released and taken up again
    // under the block cipher type. The cast is unchecked: it relies on the registered classes
    // being block ciphers.
    std::unique_ptr<TVLM_blockcipher> c(static_cast<TVLM_blockcipher*>(cls->Create().release()));
    c->Setup(key.data(), std::uint32_t(key.size() * 8), iv ? iv->data() : nullptr);
    return c;
}

struct VectorFile {
    const char* file;
    ModeOp encrypt, decrypt;
    const char* mode; // the section names' mode part, to tell CFB from CFB(8)
};

TEST(ModeVectors, PublishedVectorsThroughOurModes)
{
    const VectorFile files[] = {
        {"modes_cbc.vec", &TVLM_blockcipher::EncryptModeCBC, &TVLM_blockcipher::DecryptModeCBC, "CBC"},
        {"modes_cfb.vec", &TVLM_blockcipher::EncryptModeCFB8bit, &TVLM_blockcipher::DecryptModeCFB8bit, "CFB(8)"},
        {"modes_cfb.vec", &TVLM_blockcipher::EncryptModeCFBblock, &TVLM_blockcipher::DecryptModeCFBblock, "CFB"},
        {"modes_ctr.vec", &TVLM_blockcipher::EncryptModeCTR, &TVLM_blockcipher::DecryptModeCTR, "CTR"},
    };
    int checked = 0;
    // A file holding two modes is loaded once for each of its rows, and each row picks out its own
    // sections by mode.
    for (const auto& f : files) {
        for (const auto& v : vlm::test::LoadVectors(f.file)) {
            // "DES/CBC/NoPadding", "AES-128/CFB(8)", "CTR-BE(AES-128)"
            const std::string& s = v.section;
            const bool ctr = s.rfind("CTR", 0) == 0;
            // In "CTR-BE(AES-128)" the parentheses are at 6 and 14, so 7 characters are taken from
            // position 7: "AES-128". In the other form the cipher is whatever precedes the first
            // slash.
            const std::string cipher =
                ctr ? s.substr(s.find('(') + 1, s.find(')') - s.find('(') - 1) : s.substr(0, s.find('/'));
            // "DES/CBC/NoPadding" gives "CBC". "AES-128/CFB(8)" has no "/NoPadding", so find
            // returns npos and the length becomes huge; substr cuts it at the end of the string,
            // which gives "CFB(8)".
            const std::string mode = ctr ? "CTR" : s.substr(s.find('/') + 1, s.find("/NoPadding") - s.find('/') - 1);
            if (mode != f.mode)
                continue;
            SCOPED_TRACE(std::string(f.file) + " line " + std::to_string(v.line) + " " + s);
            // Whatever is not DES runs as Rijndael, and the length of the vector's key selects the
            // AES variant.
            const std::string ours = cipher == "DES" ? "DES" : "Rijndael";
            auto c = Keyed(ours, v["Key"], &v["Nonce"]);
            EXPECT_EQ(vlm::test::ToHex(Apply(*c, f.encrypt, v["In"])), vlm::test::ToHex(v["Out"]));
            c->Rewind();
            EXPECT_EQ(vlm::test::ToHex(Apply(*c, f.decrypt, v["Out"])), vlm::test::ToHex(v["In"]));
            ++checked;
        }
    }
    // Vectors of another mode are skipped silently, so a change in the section names could leave
    // nothing to compare. This makes such a run fail.
    EXPECT_GT(checked, 20);
}

struct Peer {
    const char* ours;
    const char* botan;
    std::size_t keyBytes;
};

// Both AES rows lead to the same class of ours and differ only in key length. Block sizes are not
// listed; the test asks the registry for them.
const Peer Peers[] = {
    {"DES", "DES", 8},           {"Cast128", "CAST-128", 16}, {"Cast256", "CAST-256", 32},
    {"Rijndael", "AES-128", 16}, {"Rijndael", "AES-256", 32}, {"Twofish", "Twofish", 32},
};

// Always encrypts, in one call: finish takes the whole message and replaces the buffer's contents
// with the result. With CBC and NoPadding the input has to be whole blocks.
Bytes BotanMode(const std::string& spec, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    auto mode = Botan::Cipher_Mode::create_or_throw(spec, Botan::ENCRYPTION);
    mode->set_key(key);
    mode->start(iv);
    Botan::secure_vector<std::uint8_t> buf(in.begin(), in.end());
    mode->finish(buf);
    return Bytes(buf.begin(), buf.end());
}

// Botan offers OFB and CTR as stream ciphers, with an interface of their own, hence a second
// helper. The output is as long as the input, without padding.
Bytes BotanStream(const std::string& spec, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    auto stream = Botan::StreamCipher::create_or_throw(spec);
    stream->set_key(key);
    stream->set_iv(iv.data(), iv.size());
    Bytes out(in.size());
    stream->cipher(in.data(), out.data(), in.size());
    return out;
}

// CBC over the full blocks, then our tail rule: the tail is XORed with the
// encryption of the last ciphertext block (or of the iv).
Bytes BotanCbcWithTail(const Peer& p, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    auto block = Botan::BlockCipher::create_or_throw(p.botan);
    block->set_key(key);
    // Rounds down to whole blocks: 20 bytes with 8-byte blocks give 16, leaving a tail of 4.
    const std::size_t b = block->block_size(), full = in.size() / b * b;
    Bytes out = BotanMode(std::string(p.botan) + "/CBC/NoPadding", key, iv, Bytes(in.begin(), in.begin() + full));
    if (full < in.size()) {
        // Copied, since the block is then encrypted in place while out must keep its ciphertext.
        // Input shorter than one block has no ciphertext yet, so the iv takes its place. For the
        // 20 bytes above, bytes 16 to 19 are XORed with the first four bytes of the encrypted
        // block.
        Bytes last = full ? Bytes(out.end() - b, out.end()) : iv;
        block->encrypt(last.data());
        for (std::size_t i = full; i < in.size(); ++i)
            out.push_back(in[i] ^ last[i - full]);
    }
    return out;
}

TEST(ModesAgainstBotan, RandomLengthsEveryMode)
{
    // The fixed seed repeats the same keys, ivs and messages on each run, so a failing length can
    // be reproduced. Adding a draw or a peer shifts the values that follow.
    std::mt19937 rng(2024);
    for (const Peer& p : Peers) {
        const std::string name = p.botan;
        for (int round = 0; round < 20; ++round) {
            const Bytes key = RandomBytes(rng, p.keyBytes);
            const std::size_t b = FindCipherClass(p.ours)->QueryBlockSize() / 8;
            const Bytes iv = RandomBytes(rng, b);
            // Lengths run from 0 to 199, covering empty input, less than one block, and tails for
            // both block sizes.
            const Bytes in = RandomBytes(rng, rng() % 200);
            SCOPED_TRACE(name + " length " + std::to_string(in.size()));
            const struct {
                ModeOp op;
                Bytes expected;
            } cases[] = {
                {&TVLM_blockcipher::EncryptModeCBC, BotanCbcWithTail(p, key, iv, in)},
                {&TVLM_blockcipher::EncryptModeCFB8bit, BotanMode(name + "/CFB(8)", key, iv, in)},
                {&TVLM_blockcipher::EncryptModeCFBblock, BotanMode(name + "/CFB", key, iv, in)},
                {&TVLM_blockcipher::EncryptModeOFB, BotanStream("OFB(" + name + ")", key, iv, in)},
                {&TVLM_blockcipher::EncryptModeCTR, BotanStream("CTR-BE(" + name + ")", key, iv, in)},
            };
            auto c = Keyed(p.ours, key, &iv);
            for (const auto& k : cases) {
                // The modes share one object, and each leaves the chain advanced; without this the
                // next mode would not start from the iv given to Botan.
                c->Rewind();
                EXPECT_EQ(vlm::test::ToHex(Apply(*c, k.op, in)), vlm::test::ToHex(k.expected));
            }
        }
    }
}

// Several chains at once, each from its own iv, as Botan's CBC gives each
// alone: lengths from nothing to past a lane group of DES's widest kernel.
TEST(ModesAgainstBotan, ChainsAtOnce)
{
    std::mt19937 rng(2027);
    for (const Peer& p : Peers) {
        SCOPED_TRACE(p.botan);
        const Bytes key = RandomBytes(rng, p.keyBytes);
        const std::size_t b = FindCipherClass(p.ours)->QueryBlockSize() / 8;
        std::vector<Bytes> in, out, ivs, chains;
        std::vector<TVLM_cbcchain> spans;
        for (int c = 0; c < 40; ++c) {
            in.push_back(RandomBytes(rng, rng() % (70 * b)));
            out.emplace_back(in.back().size());
            ivs.push_back(RandomBytes(rng, b));
            chains.push_back(ivs.back());
        }
        for (int c = 0; c < 40; ++c)
            spans.push_back({in[c].data(), out[c].data(), static_cast<std::uint32_t>(in[c].size()), chains[c].data()});
        Keyed(p.ours, key, &ivs[0])->EncryptChainsCBC(spans);
        for (int c = 0; c < 40; ++c)
            EXPECT_EQ(vlm::test::ToHex(out[c]), vlm::test::ToHex(BotanCbcWithTail(p, key, ivs[c], in[c])))
                << "chain " << c << ", " << in[c].size() << " bytes";
    }
}

// Every class passes its self test, has an id, a name and a display name of
// its own, and is found by its name in any case; ICE, the front ends'
// default, comes first.
TEST(Registry, SelfTestsNamesAndLookup)
{
    std::set<std::uint32_t> ids;
    std::set<std::string> names, displayNames;
    for (const TVLM_cipherclass* c : CipherClasses()) {
        const std::string name = c->QueryAlgorithm();
        SCOPED_TRACE(name);
        EXPECT_TRUE(c->RunSelfTest());
        EXPECT_EQ(c->Create()->QueryId(), c->QueryId());
        ids.insert(c->QueryId());
        names.insert(AsciiLowerText(name));
        displayNames.emplace(CipherDisplayName(*c));
        EXPECT_EQ(FindCipherClass(AsciiLowerText(name)), c);
        EXPECT_EQ(FindCipherClass(name), c);
    }
    EXPECT_EQ(ids.size(), CipherClasses().size());
    EXPECT_EQ(names.size(), CipherClasses().size());
    EXPECT_EQ(displayNames.size(), CipherClasses().size());
    EXPECT_FALSE(displayNames.contains(""));
    EXPECT_EQ(CipherClasses().front(), &CipherClassOf<TVLM_ice>());
    for (const TVLM_hashclass* h : HashClasses())
        EXPECT_TRUE(h->RunSelfTest()) << h->QueryAlgorithm();
    EXPECT_EQ(FindCipherClass("CAST128"), &CipherClassOf<TVLM_cast128>());
    EXPECT_EQ(FindCipherClass("Blowfish"), nullptr);
    EXPECT_EQ(CipherDisplayName(CipherClassOf<vlm::test::TestCipher<8>>()), "");
}

TEST(PassphraseKeying, EveryCipherTakesTheDigestUpToItsMaximum)
{
    // DES keys from the first 8 digest bytes; the 128-bit-block ciphers take
    // all 16, not their 256-bit maximum.
    Bytes digest(16);
    TVLM_md5 md5;
    md5.Start();
    md5.AbsorbText("correct horse");
    md5.Finish(digest.data());
    for (const TVLM_cipherclass* cls : CipherClasses()) {
        SCOPED_TRACE(cls->QueryAlgorithm());
        auto fromPass = cls->Create();
        fromPass->SetupFromPassphrase("correct horse", HashClassOf<TVLM_md5>());
        // The smaller of the cipher's maximum and the digest's 128 bits, in bytes: 64 gives 8,
        // while 256 is cut to 128 and gives 16.
        const Bytes key(digest.begin(), digest.begin() + std::min<std::uint32_t>(cls->QueryMaxKeySize(), 128) / 8);
        auto direct = Keyed(cls->QueryAlgorithm(), key, nullptr);
        // 40 bytes are five 8-byte blocks, or two and a half 16-byte ones, so the wider ciphers
        // run their tail as well. Neither object was given an iv, so equal CBC output confirms
        // both the key and the derived iv.
        const Bytes plain(40, 0x11);
        EXPECT_EQ(Apply(static_cast<TVLM_blockcipher&>(*fromPass), &TVLM_blockcipher::EncryptModeCBC, plain),
                  Apply(*direct, &TVLM_blockcipher::EncryptModeCBC, plain));
    }
}

} // namespace
