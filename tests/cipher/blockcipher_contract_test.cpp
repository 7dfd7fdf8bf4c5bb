// What every block cipher owes: its identity and self test, its published
// vectors through the one-block and the multi-block operations, agreement
// with independent implementations on random keys and blocks at every key
// size its rules pad, the multi-block operations against one block at a
// time, key size refusal, the wiped state and pass-phrase keying. One row per
// cipher says what to expect of it; what is a cipher's own is tested in
// tests/cipher/NAME_test.cpp.
#include <gtest/gtest.h>

#include <botan/block_cipher.h>
#include <botan/hash.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cipher/algorithms/cast128/cast128.h"
#include "cipher/algorithms/cast256/cast256.h"
#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/ice/ice.h"
#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/algorithms/twofish/twofish.h"
#include "cipher/md5.h"
#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "support/blockcipher_oracle.h"
#include "support/multiblock.h"
#include "support/opensslcast5.h"
#include "support/random.h"
#include "support/vectors.h"

using namespace vlm::test;

namespace {

// Keys of `bits` bits, as the references take them: the whole key bytes,
// zero-padded to paddedBytes; `count` trials or keys.
struct KeyCase {
    std::uint32_t bits;
    std::size_t paddedBytes;
    int count;
};

References BotanCiphers(std::initializer_list<const char*> names)
{
    References references;
    for (const char* name : names)
        references.push_back(Botan::BlockCipher::create_or_throw(name));
    return references;
}

} // namespace

// The rows, named after the ciphers for the test names. Each gives the class
// and its identity; its vector file (and section); the references, with the
// key sizes compared against them on random blocks (ReferenceKeys) and
// through the multi-block operations (MultiBlockKeys); the pass-phrase key
// length; and the value its key material holds while unkeyed.

struct Ice {
    using Cipher = TVLM_ice;
    static constexpr std::uint32_t Id = 20, MaxKeyBits = 64, BlockBits = 64, PassphraseKeyBytes = 8, WipeValue = 0;
    static constexpr const char* Algorithm = "Ice";
    static constexpr const char* VectorFile = "ice.vec";
    static constexpr const char* VectorSection = "ICE";
    // Neither Botan nor OpenSSL has ICE: ice_test.cpp checks its padding of
    // short keys on the schedule.
    static References MakeReferences() { return {}; }
    static std::vector<KeyCase> ReferenceKeys() { return {}; }
    static std::vector<KeyCase> MultiBlockKeys() { return {{64, 8, 2}, {24, 8, 1}}; }
    static bool KeyMaterialIs(const Cipher& c, std::uint32_t v) { return AllWordsAre(c.KeySchedule(), v); }
};

struct Des {
    using Cipher = TVLM_des;
    static constexpr std::uint32_t Id = 23, MaxKeyBits = 64, BlockBits = 64, PassphraseKeyBytes = 8, WipeValue = 0;
    static constexpr const char* Algorithm = "DES";
    static constexpr const char* VectorFile = "des.vec";
    static constexpr const char* VectorSection = "";
    static References MakeReferences() { return BotanCiphers({"DES"}); }
    // Every size the key check admits; a half byte is dropped.
    static std::vector<KeyCase> ReferenceKeys()
    {
        std::vector<KeyCase> cases{{64, 8, 500}};
        for (std::uint32_t bits = 4; bits < 64; bits += 4)
            cases.push_back({bits, 8, 20});
        return cases;
    }
    static std::vector<KeyCase> MultiBlockKeys() { return {{64, 8, 3}, {40, 8, 1}}; }
    static bool KeyMaterialIs(const Cipher& c, std::uint32_t v) { return AllWordsAre(c.KeySchedule(), v); }
};

struct Cast128 {
    using Cipher = TVLM_cast128;
    static constexpr std::uint32_t Id = 7, MaxKeyBits = 128, BlockBits = 64, PassphraseKeyBytes = 16,
                                   WipeValue = 0xFFFFFFFF;
    static constexpr const char* Algorithm = "Cast128";
    static constexpr const char* VectorFile = "cast128.vec";
    static constexpr const char* VectorSection = "";
    // Botan takes keys of 11 to 16 bytes, OpenSSL also the 12-round ones of 5
    // to 10.
    static References MakeReferences()
    {
        References references = BotanCiphers({"CAST-128"});
        references.push_back(std::make_unique<OpenSslCast5>());
        return references;
    }
    // Our key as RFC 2144 reads it: whole bytes only, at least the 5 bytes the
    // references take, zero-padded. Every whole-byte size from 40 to 128 bits
    // spans both round counts; the sizes the key check admits beyond the RFC
    // drop a half byte, and keys under 40 bits are padded like any other.
    static std::vector<KeyCase> ReferenceKeys()
    {
        std::vector<KeyCase> cases;
        for (std::uint32_t bits = 40; bits <= 128; bits += 8)
            cases.push_back({bits, bits / 8, 400});
        for (std::uint32_t bits : {4u, 8u, 12u, 36u, 44u, 84u, 124u})
            cases.push_back({bits, std::max<std::size_t>(bits / 8, 5), 50});
        return cases;
    }
    // 16-round and 12-round keys.
    static std::vector<KeyCase> MultiBlockKeys() { return {{128, 16, 2}, {96, 12, 1}, {80, 10, 2}, {40, 5, 1}}; }
    static bool KeyMaterialIs(const Cipher& c, std::uint32_t v) { return AllWordsAre(c.KeySchedule(), v); }
};

struct Cast256 {
    using Cipher = TVLM_cast256;
    static constexpr std::uint32_t Id = 15, MaxKeyBits = 256, BlockBits = 128, PassphraseKeyBytes = 16,
                                   WipeValue = 0xFFFFFFFF;
    static constexpr const char* Algorithm = "Cast256";
    static constexpr const char* VectorFile = "cast256.vec";
    static constexpr const char* VectorSection = "";
    static References MakeReferences() { return BotanCiphers({"CAST-256"}); }
    // Our key as RFC 2612 reads it is its whole bytes, zero-padded. Botan
    // takes 4 to 32 bytes in steps of 4 and pads to 32 bytes itself.
    static std::vector<KeyCase> ReferenceKeys()
    {
        return {{128, 16, 400}, {192, 24, 400}, {256, 32, 400}, {4, 4, 50},    {8, 4, 50},    {40, 8, 50},
                {100, 12, 50},  {132, 16, 50},  {160, 20, 50},  {200, 28, 50}, {224, 28, 50}, {252, 32, 50}};
    }
    static std::vector<KeyCase> MultiBlockKeys() { return {{128, 16, 1}, {160, 20, 1}, {192, 24, 1}, {256, 32, 1}}; }
    static bool KeyMaterialIs(const Cipher& c, std::uint32_t v)
    {
        return AllWordsAre(c.RotationKeys(), v) && AllWordsAre(c.MaskingKeys(), v);
    }
};

struct Rijndael {
    using Cipher = TVLM_rijndael;
    static constexpr std::uint32_t Id = 9, MaxKeyBits = 256, BlockBits = 128, PassphraseKeyBytes = 16, WipeValue = 0;
    static constexpr const char* Algorithm = "Rijndael";
    static constexpr const char* VectorFile = "aes.vec";
    static constexpr const char* VectorSection = "";
    static References MakeReferences() { return BotanCiphers({"AES-128", "AES-192", "AES-256"}); }
    // Other sizes keep their whole bytes and are zero-padded by byte count to
    // the next standard size.
    static std::vector<KeyCase> ReferenceKeys()
    {
        return {{128, 16, 300}, {192, 24, 300}, {256, 32, 300}, {4, 16, 20},   {12, 16, 20},
                {64, 16, 20},   {124, 16, 20},  {132, 16, 20},  {136, 24, 20}, {188, 24, 20},
                {196, 24, 20},  {200, 32, 20},  {252, 32, 20}};
    }
    static std::vector<KeyCase> MultiBlockKeys() { return {{128, 16, 1}, {192, 24, 1}, {256, 32, 1}}; }
    static bool KeyMaterialIs(const Cipher& c, std::uint32_t v)
    {
        return AllWordsAre(c.KeySchedule(), v) && AllWordsAre(c.InverseKeySchedule(), v);
    }
};

struct Twofish {
    using Cipher = TVLM_twofish;
    static constexpr std::uint32_t Id = 6, MaxKeyBits = 256, BlockBits = 128, PassphraseKeyBytes = 16,
                                   WipeValue = 0xFFFFFFFF;
    static constexpr const char* Algorithm = "Twofish";
    static constexpr const char* VectorFile = "twofish.vec";
    static constexpr const char* VectorSection = "";
    static References MakeReferences() { return BotanCiphers({"Twofish"}); }
    // Other sizes keep their whole bytes; the schedule length follows the
    // size in bits, so 132 bits is a 192-bit schedule of 16 key bytes and 8
    // zero bytes.
    static std::vector<KeyCase> ReferenceKeys()
    {
        return {{128, 16, 300}, {192, 24, 300}, {256, 32, 300}, {4, 16, 20},   {12, 16, 20},
                {64, 16, 20},   {124, 16, 20},  {132, 24, 20},  {136, 24, 20}, {184, 24, 20},
                {188, 24, 20},  {196, 32, 20},  {200, 32, 20},  {248, 32, 20}, {252, 32, 20}};
    }
    static std::vector<KeyCase> MultiBlockKeys() { return {{128, 16, 1}, {192, 24, 1}, {256, 32, 1}}; }
    static bool KeyMaterialIs(const Cipher& c, std::uint32_t v)
    {
        return AllWordsAre(c.KeySchedule(), v) && AllWordsAre(c.KeyedSBoxes(), v);
    }
};

template <class Row>
class BlockCipherContract : public ::testing::Test {
};

// In the order of the algorithms' folders, which the portable twin's filter
// counts on (tests/cipher/CMakeLists.txt).
using Rows = ::testing::Types<Cast128, Cast256, Des, Ice, Rijndael, Twofish>;
TYPED_TEST_SUITE(BlockCipherContract, Rows);

template <class... Row>
std::vector<std::string> NamesOf(::testing::Types<Row...>)
{
    return {AsciiLowerText(Row::Algorithm)...};
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    for (std::size_t from = 0, to = 0; to != std::string::npos; from = to + 1)
        items.push_back(list.substr(from, (to = list.find(',', from)) - from));
    return items;
}

// Every registered cipher has its row, one for each folder, under the
// folder's name, in the folders' order.
TEST(BlockCipherContractRows, FollowTheRegistry)
{
    std::vector<std::string> registered;
    for (const TVLM_cipherclass* cls : CipherClasses())
        registered.push_back(AsciiLowerText(cls->QueryAlgorithm()));
    std::ranges::sort(registered);
    EXPECT_EQ(NamesOf(Rows{}), registered);
    EXPECT_EQ(NamesOf(Rows{}), Split(VLM_ALGORITHM_FOLDERS));
}

TYPED_TEST(BlockCipherContract, IdentityAndSelfTest)
{
    using Cipher = typename TypeParam::Cipher;
    ExpectIdentity<Cipher>(TypeParam::Id, TypeParam::Algorithm, TypeParam::MaxKeyBits, TypeParam::BlockBits);
    EXPECT_TRUE(Cipher::RunSelfTest());
}

TYPED_TEST(BlockCipherContract, PublishedVectorsBothDirections)
{
    CheckVectorFile<typename TypeParam::Cipher>(TypeParam::VectorFile, TypeParam::VectorSection);
}

TYPED_TEST(BlockCipherContract, PublishedVectorsThroughMultiBlockOperations)
{
    CheckVectorFileBlocks<typename TypeParam::Cipher>(TypeParam::VectorFile, TypeParam::VectorSection);
}

// A short or odd key acts as its whole bytes followed by zero bytes, and key
// bytes past the size have no influence.
TYPED_TEST(BlockCipherContract, MatchesReferencesOnRandomKeysAndBlocks)
{
    const References references = TypeParam::MakeReferences();
    if (references.empty())
        GTEST_SKIP() << "no independent implementation of " << TypeParam::Algorithm;
    for (const KeyCase& c : TypeParam::ReferenceKeys())
        CompareWithReferences<typename TypeParam::Cipher>(references, c.bits, c.paddedBytes, c.count,
                                                          TypeParam::Id * 1000 + c.bits);
}

// Several blocks at once, on whichever path this machine takes, equal one
// block at a time and the references.
TYPED_TEST(BlockCipherContract, MultiBlockOperationsMatchOneBlockAndReferences)
{
    const References references = TypeParam::MakeReferences();
    for (const KeyCase& c : TypeParam::MultiBlockKeys())
        ExpectBlocksMatch<typename TypeParam::Cipher>(references, c.bits, c.paddedBytes, c.count,
                                                      TypeParam::Id * 1000 + 500 + c.bits);
}

// Zero, sizes that are not a multiple of 4 bits, and sizes past the maximum.
TYPED_TEST(BlockCipherContract, KeySizesOutsideTheRuleAreRefused)
{
    const std::uint32_t max = TypeParam::MaxKeyBits;
    ExpectKeySizesRefused<typename TypeParam::Cipher>({0, 6, 10, max - 1, max + 4, 2 * max});
}

TYPED_TEST(BlockCipherContract, NewAndWipedObjectsHoldTheWipeValueAndRefuseBlocks)
{
    using Cipher = typename TypeParam::Cipher;
    ExpectUnkeyedAndWiped<Cipher>(RandomBytes(TypeParam::MaxKeyBits / 8, TypeParam::Id),
                                  [](const Cipher& c) { return TypeParam::KeyMaterialIs(c, TypeParam::WipeValue); });
}

// Pass-phrase keying takes the first bytes of the MD5 digest (Botan's here),
// as many as the row says; the initial vector is then the encryption of a
// zero block under that key, ours and the references'.
TYPED_TEST(BlockCipherContract, PassphraseKeysWithTheDigest)
{
    using Cipher = typename TypeParam::Cipher;
    const std::string passphrase = "correct horse";
    const auto digest = Botan::HashFunction::create_or_throw("MD5")->process(passphrase);
    const std::size_t keyBytes = TypeParam::PassphraseKeyBytes, B = TypeParam::BlockBits / 8;

    Cipher fromPassphrase, fromDigest;
    fromPassphrase.SetupFromPassphrase(passphrase, HashClassOf<TVLM_md5>());
    fromDigest.Setup(digest.data(), std::uint32_t(keyBytes * 8));
    Bytes chain(B), zeroBlock(B, 0), expected(B);
    fromPassphrase.ReadChain(chain.data());
    fromDigest.EncryptBlock(zeroBlock.data(), expected.data());
    EXPECT_EQ(ToHex(chain), ToHex(expected));

    const Bytes plain = RandomBytes(4 * B, 5);
    Bytes a(plain.size()), b(plain.size());
    for (std::size_t i = 0; i < plain.size(); i += B) {
        fromPassphrase.EncryptBlock(&plain[i], &a[i]);
        fromDigest.EncryptBlock(&plain[i], &b[i]);
    }
    EXPECT_EQ(ToHex(a), ToHex(b));

    const References references = TypeParam::MakeReferences();
    for (Botan::BlockCipher* reference : KeyedReferences(references, digest.data(), keyBytes)) {
        reference->encrypt(zeroBlock.data(), expected.data());
        EXPECT_EQ(ToHex(chain), ToHex(expected)) << reference->name();
    }
}

// The same bytes decrypted under each of many objects at once give what
// each object's own DecryptBuffer gives, and leave each chain where that
// leaves it: past a group of the widest kernel, one object already part way
// into its stream, one in another mode, and byte counts of whole blocks, of
// a search's 64 and with a tail.
TYPED_TEST(BlockCipherContract, DecryptUnderEachMatchesEachObjectAlone)
{
    using Cipher = typename TypeParam::Cipher;
    constexpr std::size_t Keys = 40;
    std::vector<Cipher> together(Keys), alone(Keys);
    std::vector<TVLM_cipher*> group;
    for (std::size_t j = 0; j < Keys; ++j) {
        const Bytes key = RandomBytes(TypeParam::MaxKeyBits / 8, static_cast<std::uint32_t>(TypeParam::Id + j));
        for (Cipher* c : {&together[j], &alone[j]})
            c->Setup(key.data(), TypeParam::MaxKeyBits);
        group.push_back(&together[j]);
    }
    const Bytes lead = RandomBytes(TypeParam::BlockBits / 8, 2);
    for (Cipher* c : {&together[3], &alone[3]}) {
        Bytes skipped = lead;
        c->DecryptBuffer(skipped.data(), skipped.data(), static_cast<std::uint32_t>(skipped.size()));
    }
    together[5].CipherMode = alone[5].CipherMode = cmCFBblock;
    for (const std::uint32_t n : {64u, TypeParam::BlockBits / 8, 20u, 64u}) {
        SCOPED_TRACE(n);
        const Bytes in = RandomBytes(n, n);
        Bytes out(n * Keys);
        group.front()->DecryptUnderEach(group, in.data(), out.data(), n);
        for (std::size_t j = 0; j < Keys; ++j) {
            Bytes expected = in;
            alone[j].DecryptBuffer(expected.data(), expected.data(), n);
            ASSERT_EQ(ToHex(out.data() + n * j, n), ToHex(expected)) << "key " << j;
        }
    }
}
