/*
 * Implements AES block encryption and decryption in portable C++ and picks, for the class at the
 * end, the fastest kernel the processor can run. The lookup tables are computed at compile time
 * from GF(2^8) arithmetic and joined into the table kernel. Keying the cipher expands the key into
 * two schedules, one for encryption and one with transformed inner keys for decryption, along with
 * the round count. The block and CBC methods check that a key is set, then hand the matching
 * schedule and the round count to the active kernel. That kernel is chosen once and shared by
 * every instance.
 */
#include "cipher/algorithms/rijndael/rijndael.h"

#include <algorithm>
#include <bit>

#include "cipher/algorithms/common/interleave.h"
#include "cipher/algorithms/common/knownanswer.h"
#include "cipher/algorithms/rijndael/kernels.h"
#include "cipher/cpu.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

using vlm::rijndael::TRoundKey;
using ByteTable = std::array<std::uint8_t, 256>;
using ColumnTables = std::array<std::array<std::uint32_t, 256>, 4>;

// Multiplies by x. The bit shifted out of the top is reduced with 0x1B, as in 0x80, where 0x100 ^
// 0x1B is cut by the cast to 0x1B.
constexpr std::uint8_t XTime(std::uint8_t a) { return std::uint8_t(a << 1 ^ (a & 0x80 ? 0x1B : 0)); }

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t p = 0;
    // Adds a shifted once for each set bit of b: for a = 3 and b = 7 that is 3 ^ 6 ^ 12 = 9.
    for (; b != 0; b >>= 1, a = XTime(a))
        if (b & 1)
            p ^= a;
    return p;
}

// The multiplicative inverse followed by the affine map.
constexpr ByteTable MakeSBox()
{
    // Powers of the generator 3 run through every nonzero element, so
    // 1/x = 3^(255 - log x).
    ByteTable exp{}, log{};
    std::uint8_t p = 1;
    // Stops after 255 powers, since 3^255 is 1 again and would overwrite log[1] = 0. exp[255] and
    // log[0] keep their initial zero.
    for (int i = 0; i < 255; ++i, p = Mul(p, 3)) {
        exp[i] = p;
        log[p] = std::uint8_t(i);
    }
    ByteTable s{};
    for (int x = 0; x < 256; ++x) {
        // Zero has no inverse and maps to itself. The remainder matters for x = 1, where 255 -
        // log[1] is 255: it wraps to exp[0] = 1 instead of reading the unfilled exp[255].
        const std::uint8_t v = x == 0 ? 0 : exp[(255 - log[x]) % 255];
        // The rotations work on eight bits, so v must stay a byte. For x = 1, v is 1 and the
        // result is 0x01 ^ 0x02 ^ 0x04 ^ 0x08 ^ 0x10 ^ 0x63 = 0x7C.
        s[x] = v ^ std::rotl(v, 1) ^ std::rotl(v, 2) ^ std::rotl(v, 3) ^ std::rotl(v, 4) ^ 0x63;
    }
    return s;
}

// Relies on s being a permutation; a repeated value would leave some entry of inv at zero.
constexpr ByteTable Inverse(const ByteTable& s)
{
    ByteTable inv{};
    for (int x = 0; x < 256; ++x)
        inv[s[x]] = std::uint8_t(x);
    return inv;
}

// Stands in for the S-box where a table should hold the column multiplication alone, as the
// decryption key schedule needs.
constexpr ByteTable Identity()
{
    ByteTable id{};
    for (int x = 0; x < 256; ++x)
        id[x] = std::uint8_t(x);
    return id;
}

// Table 0, entry x: the column coef[i] * sub[x] (row i in byte i); table j is
// table 0 with its rows turned down by j, matching MixColumns' circulant.
constexpr ColumnTables MakeColumnTables(const ByteTable& sub, const std::array<std::uint8_t, 4>& coef)
{
    ColumnTables t{};
    for (int x = 0; x < 256; ++x) {
        // For the encryption tables at x = 0, sub[x] is 0x63 and the products are 0xC6, 0x63, 0x63
        // and 0xA5, so w is 0xA56363C6 and table 1 holds 0x6363C6A5.
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= std::uint32_t(Mul(coef[i], sub[x])) << (8 * i);
        for (int j = 0; j < 4; ++j)
            t[j][x] = std::rotl(w, 8 * j);
    }
    return t;
}

// Successive doublings in the field, each in the low byte because row 0 of a word lies there. The
// sequence passes from 0x80 to 0x1B and 0x36. ExpandKey goes furthest with a four-word key, which
// uses the first ten.
constexpr std::array<std::uint32_t, 30> MakeRoundConstants()
{
    std::array<std::uint32_t, 30> rc{};
    std::uint8_t p = 1;
    for (auto& c : rc) {
        c = p;
        p = XTime(p);
    }
    return rc;
}

constexpr ByteTable RijndaelSBox = MakeSBox();
constexpr ByteTable RijndaelInvSBox = Inverse(RijndaelSBox);
// The coefficients are the first column of the MixColumns matrix, read from row 0 down; the
// decryption tables take those of its inverse.
alignas(64) constexpr ColumnTables RijndaelEncTables = MakeColumnTables(RijndaelSBox, {0x02, 0x01, 0x01, 0x03});
alignas(64) constexpr ColumnTables RijndaelDecTables = MakeColumnTables(RijndaelInvSBox, {0x0E, 0x09, 0x0D, 0x0B});
constexpr ColumnTables RijndaelInvMixTables = MakeColumnTables(Identity(), {0x0E, 0x09, 0x0D, 0x0B});
constexpr std::array<std::uint32_t, 30> RijndaelRoundConstants = MakeRoundConstants();

// Fails the build if the table generation is changed so that these known entries come out wrong.
static_assert(RijndaelSBox[0x00] == 0x63 && RijndaelSBox[0x53] == 0xED && RijndaelInvSBox[0x63] == 0x00);

std::uint32_t SubWord(std::uint32_t w)
{
    return std::uint32_t(RijndaelSBox[ByteOf(w, 0)]) | std::uint32_t(RijndaelSBox[ByteOf(w, 1)]) << 8 |
           std::uint32_t(RijndaelSBox[ByteOf(w, 2)]) << 16 | std::uint32_t(RijndaelSBox[ByteOf(w, 3)]) << 24;
}

// Applies InvMixColumns without a substitution, for round keys only. A word of four equal bytes
// comes back unchanged, as 0x0E ^ 0x09 ^ 0x0D ^ 0x0B is 1.
std::uint32_t InvMixColumn(std::uint32_t w)
{
    const auto& [m0, m1, m2, m3] = RijndaelInvMixTables;
    return m0[ByteOf(w, 0)] ^ m1[ByteOf(w, 1)] ^ m2[ByteOf(w, 2)] ^ m3[ByteOf(w, 3)];
}

// The table path works on the four column words of a block.
constexpr std::size_t TableLanes = 2;
using TState = std::array<std::uint32_t, 4>;

TState LoadState(const std::uint8_t* in)
{
    return {LoadLE32(in), LoadLE32(in + 4), LoadLE32(in + 8), LoadLE32(in + 12)};
}

void StoreState(std::uint8_t* out, const TState& s)
{
    for (int c = 0; c < 4; ++c)
        StoreLE32(out + 4 * c, s[c]);
}

// N blocks at a time, round by round: the lookups of independent blocks
// overlap their latency. Inlined into each caller, so that the state stays
// in registers, CBC's chain included.
template <std::size_t N>
[[gnu::always_inline]] inline std::array<TState, N> TableEncrypt(const TRoundKey* keys, unsigned rounds,
                                                                 std::array<TState, N> s)
{
    const auto& [T0, T1, T2, T3] = RijndaelEncTables;
    for (TState& t : s)
        for (int c = 0; c < 4; ++c)
            t[c] ^= keys[0][c];
    // Rounds 1 to rounds - 1 each do SubBytes, ShiftRows and MixColumns in the lookups and then
    // add the key. Row i of column c comes from column c + i modulo 4, which is the ShiftRows
    // step.
    for (unsigned r = 1; r < rounds; ++r) {
        const std::uint32_t* k = keys[r].data();
        for (TState& t : s) {
            // Each new column reads all four old ones, so the lookups need a copy that the writes
            // to t do not disturb.
            const TState u = t;
            for (int c = 0; c < 4; ++c)
                t[c] = T0[ByteOf(u[c], 0)] ^ T1[ByteOf(u[(c + 1) % 4], 1)] ^ T2[ByteOf(u[(c + 2) % 4], 2)] ^
                       T3[ByteOf(u[(c + 3) % 4], 3)] ^ k[c];
        }
    }
    // Last round, no MixColumns: byte 1 of T0[x] is S[x].
    const std::uint32_t* k = keys[rounds].data();
    // The shifts move that byte 1 to the row being filled and the masks drop the rest. For a zero
    // byte in row 3, 0xA56363C6 << 16 is 0x63C60000, and the mask leaves 0x63000000.
    for (TState& t : s) {
        const TState u = t;
        for (int c = 0; c < 4; ++c)
            t[c] = ((T0[ByteOf(u[c], 0)] >> 8 & 0x000000FF) | (T0[ByteOf(u[(c + 1) % 4], 1)] & 0x0000FF00) |
                    (T0[ByteOf(u[(c + 2) % 4], 2)] << 8 & 0x00FF0000) |
                    (T0[ByteOf(u[(c + 3) % 4], 3)] << 16 & 0xFF000000)) ^
                   k[c];
    }
    return s;
}

template <std::size_t N>
[[gnu::always_inline]] inline std::array<TState, N> TableDecrypt(const TRoundKey* inverseKeys, unsigned rounds,
                                                                 std::array<TState, N> s)
{
    const auto& [D0, D1, D2, D3] = RijndaelDecTables;
    for (TState& t : s)
        for (int c = 0; c < 4; ++c)
            t[c] ^= inverseKeys[rounds][c];
    // Walks the inverse schedule downwards. Because the lookups apply InvMixColumns before the key
    // is added, the inner keys must have been through InvMixColumn too; the encryption schedule
    // would give wrong output here. rounds must be at least 1, since the counter is unsigned. Rows
    // now come from column c - i, written as c + 3, c + 2 and c + 1.
    for (unsigned r = rounds - 1; r > 0; --r) {
        const std::uint32_t* k = inverseKeys[r].data();
        for (TState& t : s) {
            const TState u = t;
            for (int c = 0; c < 4; ++c)
                t[c] = D0[ByteOf(u[c], 0)] ^ D1[ByteOf(u[(c + 3) % 4], 1)] ^ D2[ByteOf(u[(c + 2) % 4], 2)] ^
                       D3[ByteOf(u[(c + 1) % 4], 3)] ^ k[c];
        }
    }
    const std::uint32_t* k = inverseKeys[0].data();
    // The decryption tables have no byte with coefficient 1 to mask out, so the last round reads
    // the plain inverse S-box.
    const auto& S = RijndaelInvSBox;
    for (TState& t : s) {
        const TState u = t;
        for (int c = 0; c < 4; ++c)
            t[c] = (std::uint32_t(S[ByteOf(u[c], 0)]) | std::uint32_t(S[ByteOf(u[(c + 3) % 4], 1)]) << 8 |
                    std::uint32_t(S[ByteOf(u[(c + 2) % 4], 2)]) << 16 |
                    std::uint32_t(S[ByteOf(u[(c + 1) % 4], 3)]) << 24) ^
                   k[c];
    }
    return s;
}

// Returns the states instead of storing them, so a group's input has been read in full before its
// first output byte is written. Decrypt expects the inverse schedule in keys.
template <bool Decrypt, std::size_t N>
std::array<TState, N> TableGroup(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in)
{
    std::array<TState, N> s;
    for (std::size_t j = 0; j < N; ++j)
        s[j] = LoadState(in + 16 * j);
    if constexpr (Decrypt)
        return TableDecrypt<N>(keys, rounds, s);
    else
        return TableEncrypt<N>(keys, rounds, s);
}

// Groups of TableLanes blocks, then one at a time.
template <bool Decrypt>
void TableBlocks(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    vlm::interleave::InGroups<16, TableLanes>(in, out, blocks,
                                              [=]<std::size_t N>(const std::uint8_t* i, std::uint8_t* o) {
                                                  const auto s = TableGroup<Decrypt, N>(keys, rounds, i);
                                                  for (std::size_t j = 0; j < N; ++j)
                                                      StoreState(o + 16 * j, s[j]);
                                              });
}

// The chain stays in registers from block to block.
void TableEncryptCbc(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                     std::size_t blocks, std::uint8_t* chain)
{
    if (blocks == 0)
        return;
    // From here s holds the previous cipher block, at first the caller's chain and later each
    // output.
    std::array<TState, 1> s{LoadState(chain)};
    for (std::size_t i = 0; i < blocks; ++i) {
        // The plain block is loaded before the store below, so in and out may be the same buffer.
        const TState p = LoadState(in + 16 * i);
        for (int c = 0; c < 4; ++c)
            s[0][c] ^= p[c];
        s = TableEncrypt(keys, rounds, s);
        StoreState(out + 16 * i, s[0]);
    }
    StoreState(chain, s[0]);
}

// The key expansion as the standard gives it, for a key of nk words: the
// round keys, then the equivalent inverse cipher's (InvMixColumns on the
// inner ones).
void ExpandKey(const std::uint8_t* key, std::uint32_t nk, TRoundKey* keys, TRoundKey* inverseKeys)
{
    const std::uint32_t rounds = nk + 6;
    // Sees the rows as one run of words, four to a row, leaving columns 4 to 7 untouched: word 5
    // is keys[1][1].
    auto w = [keys](std::uint32_t i) -> std::uint32_t& { return keys[i / 4][i % 4]; };
    for (std::uint32_t i = 0; i < nk; ++i)
        w(i) = LoadLE32(&key[4 * i]);
    // Fills four words for each of rounds + 1 keys: 44, 52 or 60 for nk of 4, 6 or 8, so keys
    // needs up to 15 rows.
    for (std::uint32_t i = nk; i < 4 * (rounds + 1); ++i) {
        std::uint32_t t = w(i - 1);
        // Rotating right by 8 brings row 1 into row 0, as the low byte is row 0. With nk = 4, word
        // 4 is the first to come here and takes constant 0, which is 1.
        if (i % nk == 0)
            t = SubWord(std::rotr(t, 8)) ^ RijndaelRoundConstants[i / nk - 1];
        else if (nk == 8 && i % nk == 4)
            t = SubWord(t);
        w(i) = w(i - nk) ^ t;
    }
    for (std::uint32_t r = 0; r <= rounds; ++r)
        for (std::uint32_t c = 0; c < 4; ++c) {
            const std::uint32_t k = keys[r][c];
            // The first and last keys are added outside the rounds that mix columns, so they are
            // copied unchanged.
            inverseKeys[r][c] = (r == 0 || r == rounds) ? k : InvMixColumn(k);
        }
}

} // namespace

namespace vlm::rijndael {

void TableExpandKey128(const std::uint8_t* key, TRoundKey* keys, TRoundKey* inverseKeys)
{
    ExpandKey(key, 4, keys, inverseKeys);
}

// The null entry is decryptCbc, which sends DecryptBlocksCBC to the base class.
const TKernel TableKernel{"table", &TableBlocks<false>, &TableBlocks<true>, &TableEncryptCbc,
                          nullptr, &TableExpandKey128};

std::vector<const TKernel*> AvailableKernels()
{
    std::vector<const TKernel*> kernels{&TableKernel};
#ifdef VLM_RIJNDAEL_X86
    // The tests are nested so that a wider kernel is offered only if the narrower ones are too,
    // which keeps the list in rising order for ActiveKernel.
    if (cpu::HasAesNi()) {
        kernels.push_back(&AesNiKernel);
        if (cpu::HasVaes()) {
            kernels.push_back(&Vaes256Kernel);
            if (cpu::HasAvx512())
                kernels.push_back(&Vaes512Kernel);
        }
    }
#endif
    return kernels;
}

const TKernel& ActiveKernel()
{
    // Initialised on the first call, safely across threads. The reference is to a kernel with
    // static storage, so it outlives the temporary vector of pointers.
    static const TKernel& active = *AvailableKernels().back();
    return active;
}

} // namespace vlm::rijndael

using vlm::rijndael::ActiveKernel;

// The schedules have no initializer in the class, so they are cleared here to read as zero before
// the first key.
TVLM_rijndael::TVLM_rijndael(TComponent* owner) : TVLM_blockcipher128(owner) { EraseKey(); }

std::uint32_t TVLM_rijndael::QueryId() { return VLM_ID_RIJNDAEL; }
std::string TVLM_rijndael::QueryAlgorithm() { return "Rijndael"; }
std::uint32_t TVLM_rijndael::QueryMaxKeySize() { return 256; }

void TVLM_rijndael::EraseKey()
{
    rounds_ = 0;
    SecureZero(keySchedule_.data(), sizeof keySchedule_);
    SecureZero(inverseKeySchedule_.data(), sizeof inverseKeySchedule_);
}

void TVLM_rijndael::Wipe()
{
    EraseKey();
    TVLM_blockcipher128::Wipe();
}

void TVLM_rijndael::ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits)
{
    // Whole bytes only; the key is zero-padded to 16, 24 or 32 bytes.
    const std::uint32_t n = keyBits / 8;
    // keyBits must not exceed 256, since the buffer has 32 bytes. A partial last byte is ignored:
    // 135 bits give 16 bytes and 10 rounds, while 136 bits give 17 bytes, padded to 24, and 12
    // rounds.
    SecureArray<std::uint8_t, 32> padded{};
    std::copy_n(key, n, padded.begin());
    const std::uint32_t nk = n <= 16 ? 4 : n <= 24 ? 6 : 8;
    rounds_ = nk + 6;
    // A pass phrase's key is 16 bytes, which the instructions expand.
    if (nk == 4)
        ActiveKernel().expandKey128(padded.data(), keySchedule_.data(), inverseKeySchedule_.data());
    else
        ExpandKey(padded.data(), nk, keySchedule_.data(), inverseKeySchedule_.data());
}

void TVLM_rijndael::EncryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    ActiveKernel().encrypt(keySchedule_.data(), rounds_, in, out, 1);
}

void TVLM_rijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    ActiveKernel().decrypt(inverseKeySchedule_.data(), rounds_, in, out, 1);
}

void TVLM_rijndael::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    // Comes before the kernel call because an unkeyed object has a round count of 0, which the
    // kernels are not made for.
    CheckKeyed();
    ActiveKernel().encrypt(keySchedule_.data(), rounds_, in, out, blocks);
}

void TVLM_rijndael::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    CheckKeyed();
    ActiveKernel().decrypt(inverseKeySchedule_.data(), rounds_, in, out, blocks);
}

void TVLM_rijndael::EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain)
{
    CheckKeyed();
    ActiveKernel().encryptCbc(keySchedule_.data(), rounds_, in, out, blocks, chain);
}

void TVLM_rijndael::DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain)
{
    CheckKeyed();
    // The qualified call in the other branch is needed: an unqualified one would be dispatched
    // back to this method and recurse without end.
    if (const auto cbc = ActiveKernel().decryptCbc)
        cbc(inverseKeySchedule_.data(), rounds_, in, out, blocks, chain);
    else
        TVLM_blockcipher128::DecryptBlocksCBC(in, out, blocks, chain);
}

// Works through the class and so tests the active kernel only. The 128-bit vector uses that
// kernel's own key expansion, the two longer keys the portable ExpandKey.
bool TVLM_rijndael::RunSelfTest()
{
    // FIPS 197, Appendix C: one key per size, a common plaintext.
    // clang-format off
    static constexpr vlm::selftest::KnownAnswer<16> vectors[] = {
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}, 128,
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         {0x69, 0xC4, 0xE0, 0xD8, 0x6A, 0x7B, 0x04, 0x30, 0xD8, 0xCD, 0xB7, 0x80, 0x70, 0xB4, 0xC5, 0x5A}},
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
          0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, 192,
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         {0xDD, 0xA9, 0x7C, 0xA4, 0x86, 0x4C, 0xDF, 0xE0, 0x6E, 0xAF, 0x70, 0xA0, 0xEC, 0x0D, 0x71, 0x91}},
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
          0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}, 256,
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         {0x8E, 0xA2, 0xB7, 0xCA, 0x51, 0x67, 0x45, 0xBF, 0xEA, 0xFC, 0x49, 0x90, 0x4B, 0x49, 0x60, 0x89}}};
    // clang-format on
    return vlm::selftest::RunKnownAnswers<TVLM_rijndael>(vectors);
}
