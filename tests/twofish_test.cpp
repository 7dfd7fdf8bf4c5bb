/*
 * Tests TVLM_twofish against fixed answers from a vector file and against Botan's Twofish as an
 * independent reference. The comparisons cover the standard key sizes, odd sizes that need
 * padding, and a key derived from a pass phrase. The remaining tests check what the class reports
 * about itself, its built-in self-test, and the state of its key tables before keying and after a
 * wipe. Each test builds its own objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <botan/hash.h>

#include <algorithm>

#include "blockcipher_oracle.h"
#include "md5.h"
#include "twofish.h"

using namespace vlmtest;

namespace {

// True only when every word of both the key schedule and the keyed S-boxes equals the value; a
// single differing word makes it false.
bool KeyMaterialIs(const TVLM_twofish& c, std::uint32_t value)
{
    auto is = [value](std::uint32_t w) { return w == value; };
    return std::all_of(c.KeySchedule.begin(), c.KeySchedule.end(), is) &&
           std::all_of(c.KeyedSBoxes.begin(), c.KeyedSBoxes.end(), is);
}

} // namespace

TEST(Twofish, Identity)
{
    const TVLM_cipherclass& cls = CipherClassOf<TVLM_twofish>();
    EXPECT_EQ(cls.QueryId(), 6u);
    EXPECT_EQ(cls.QueryAlgorithm(), "Twofish");
    EXPECT_EQ(cls.QueryMaxKeySize(), 256u);
    EXPECT_EQ(cls.QueryBlockSize(), 128u);
    // Compares addresses: an object made through the class object must report that very object,
    // not an equal copy.
    EXPECT_EQ(&cls.Create()->ClassType(), &cls);
}

TEST(Twofish, SelfTest) { EXPECT_TRUE(TVLM_twofish::RunSelfTest()); }

TEST(Twofish, KnownAnswers) { CheckVectorFile<TVLM_twofish>("twofish.vec"); }

TEST(Twofish, MatchesBotanForStandardKeys)
{
    CompareWithBotan<TVLM_twofish>("Twofish", 128, 16, 300, 1);
    CompareWithBotan<TVLM_twofish>("Twofish", 192, 24, 300, 2);
    CompareWithBotan<TVLM_twofish>("Twofish", 256, 32, 300, 3);
}

// Other sizes keep their whole bytes; the schedule length follows the size in
// bits, so 132 bits is a 192-bit schedule of 16 key bytes and 8 zero bytes.
TEST(Twofish, PadsOtherKeySizes)
{
    const struct {
        std::uint32_t bits;
        // Key length in bytes after zero filling: 188 bits keep 23 whole bytes and gain one zero
        // byte to reach 24, while 196 bits keep 24 and gain 8 to reach 32.
        std::size_t padded;
    } cases[] = {
        {4, 16}, {12, 16}, {64, 16}, {124, 16}, {132, 24}, {136, 24}, {184, 24},
        {188, 24}, {196, 32}, {200, 32}, {248, 32}, {252, 32},
    };
    for (const auto& c : cases)
        CompareWithBotan<TVLM_twofish>("Twofish", c.bits, c.padded, 20, c.bits);
}

// MD5 of the pass phrase is the 128-bit key; the initial vector is E(0).
TEST(Twofish, PassphraseKeysWithTheWholeDigest)
{
    TVLM_twofish cipher;
    cipher.SetupFromPassphrase("correct horse", HashClassOf<TVLM_md5>());

    auto md5 = Botan::HashFunction::create_or_throw("MD5");
    auto twofish = Botan::BlockCipher::create_or_throw("Twofish");
    twofish->set_key(md5->process("correct horse"));
    // Starts as the zero block and is encrypted in place, giving E(0). The chain is read before
    // the cipher processes any data, so it still holds the initial vector.
    Bytes expected(16, 0), chain(16);
    twofish->encrypt(expected);
    cipher.ReadChain(chain.data());
    EXPECT_EQ(ToHex(chain), ToHex(expected));
}

TEST(Twofish, UnkeyedAndWipedObjects)
{
    TVLM_twofish cipher;
    EXPECT_TRUE(KeyMaterialIs(cipher, 0xFFFFFFFF));
    ExpectNotInitialized(cipher);

    const Bytes key(32, 0x3A);
    cipher.Setup(key.data(), 256);
    // Shows that Setup really changed the tables; without this, the check after Wipe would also
    // pass if keying had never touched them.
    EXPECT_FALSE(KeyMaterialIs(cipher, 0xFFFFFFFF));
    cipher.Wipe();
    EXPECT_TRUE(KeyMaterialIs(cipher, 0xFFFFFFFF));
    ExpectNotInitialized(cipher);
}
