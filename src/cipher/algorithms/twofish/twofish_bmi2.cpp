// Twofish on x86-64 with BMI1 and BMI2, four blocks at once. The compiler's
// own code for the table rounds runs out of registers at three blocks and
// spends its time on spills and byte extractions; here each block keeps the
// two words that feed g in registers and the other two in a scratch area on
// the stack, bextr takes a byte out of a word in one instruction, and rorx
// rotates into another register, so a round is 26 instructions per block.
// Each asm statement does one group: it loads the blocks, runs the sixteen
// rounds and stores them, so that no other value needs a register.
#include <cstring>

#include "cipher/algorithms/twofish/kernels.h"

namespace vlm::twofish {

namespace {

// clang-format off

// Byte offsets in the key of the tables (each pair interleaved, 8 bytes per
// index) and of the schedule word K[n]; the assembler computes them.
#define TF_T0 "0"
#define TF_T1 "4"
#define TF_T2 "2048"
#define TF_T3 "2052"
#define TF_K(n) "4096+4*(" n ")(%[key])"

// Word W of block J in slot set P (0 or 1) of the scratch area: the two
// words that do not feed g this round are in one set, and the two that do
// are written to the other as they are replaced, so nothing is overwritten
// before it is read.
#define TF_SLOT(P, J, W) "32*(" P ")+8*" J "+4*" W "(%%rsp)"

// ACC = the four tables at bytes 0 to 3 of W, in the order given.
#define TF_G(W, B0, B1, B2, B3, ACC)                                                                   \
    "movzbl %b[" W "], %k[i]\n\t"                                                                      \
    "mov " B0 "(%[key],%q[i],8), %k[" ACC "]\n\t"                                                      \
    "bextr %k[c8], %k[" W "], %k[i]\n\t"                                                               \
    "xor " B1 "(%[key],%q[i],8), %k[" ACC "]\n\t"                                                      \
    "bextr %k[c16], %k[" W "], %k[i]\n\t"                                                              \
    "xor " B2 "(%[key],%q[i],8), %k[" ACC "]\n\t"                                                      \
    "mov %k[" W "], %k[i]\n\t"                                                                         \
    "shr $24, %k[i]\n\t"                                                                               \
    "xor " B3 "(%[key],%q[i],8), %k[" ACC "]\n\t"

// Round R's function of block J: a = g(X) + g(ROL(Y, 8)) + K[2R+8],
// b = g(X) + 2 g(ROL(Y, 8)) + K[2R+9].
#define TF_F(J, R)                                                                                     \
    TF_G("x" J, TF_T0, TF_T1, TF_T2, TF_T3, "a")                                                       \
    TF_G("y" J, TF_T1, TF_T2, TF_T3, TF_T0, "b")                                                       \
    "add %k[b], %k[a]\n\t"                                                                             \
    "add %k[a], %k[b]\n\t"                                                                             \
    "add " TF_K("2*" R "+8") ", %k[a]\n\t"                                                             \
    "add " TF_K("2*" R "+9") ", %k[b]\n\t"

// Decryption round R of block J from slot set CUR to NEXT: X' = ROL(A, 1) ^ a,
// Y' = ROR(B ^ b, 1), and X and Y become the next round's A and B.
#define TF_DECRYPT_BLOCK(J, R, CUR, NEXT)                                                              \
    TF_F(J, R)                                                                                         \
    "mov %k[x" J "], " TF_SLOT(NEXT, J, "0") "\n\t"                                                    \
    "rorx $31, " TF_SLOT(CUR, J, "0") ", %k[x" J "]\n\t"                                               \
    "xor %k[a], %k[x" J "]\n\t"                                                                        \
    "mov %k[y" J "], " TF_SLOT(NEXT, J, "1") "\n\t"                                                    \
    "xor " TF_SLOT(CUR, J, "1") ", %k[b]\n\t"                                                          \
    "rorx $1, %k[b], %k[y" J "]\n\t"

// Encryption: X' = ROR(A ^ a, 1), Y' = ROL(B, 1) ^ b.
#define TF_ENCRYPT_BLOCK(J, R, CUR, NEXT)                                                              \
    TF_F(J, R)                                                                                         \
    "mov %k[x" J "], " TF_SLOT(NEXT, J, "0") "\n\t"                                                    \
    "xor " TF_SLOT(CUR, J, "0") ", %k[a]\n\t"                                                          \
    "rorx $1, %k[a], %k[x" J "]\n\t"                                                                   \
    "mov %k[y" J "], " TF_SLOT(NEXT, J, "1") "\n\t"                                                    \
    "rorx $31, " TF_SLOT(CUR, J, "1") ", %k[y" J "]\n\t"                                               \
    "xor %k[b], %k[y" J "]\n\t"

// Decryption runs rounds 15 down to 0 and starts in slot set 0, encryption
// 0 up to 15; both end in set 0.
#define TF_DECRYPT_ROUND(R)                                                                            \
    TF_DECRYPT_BLOCK("0", R, "(" R "+1)&1", R "&1")                                                    \
    TF_DECRYPT_BLOCK("1", R, "(" R "+1)&1", R "&1")                                                    \
    TF_DECRYPT_BLOCK("2", R, "(" R "+1)&1", R "&1")                                                    \
    TF_DECRYPT_BLOCK("3", R, "(" R "+1)&1", R "&1")
#define TF_ENCRYPT_ROUND(R)                                                                            \
    TF_ENCRYPT_BLOCK("0", R, R "&1", "(" R "+1)&1")                                                    \
    TF_ENCRYPT_BLOCK("1", R, R "&1", "(" R "+1)&1")                                                    \
    TF_ENCRYPT_BLOCK("2", R, R "&1", "(" R "+1)&1")                                                    \
    TF_ENCRYPT_BLOCK("3", R, R "&1", "(" R "+1)&1")

// Block J's words 0 to 3 whitened with K[W..W+3]: the first two feed the
// first round's g, the other two go to slot set 0.
#define TF_LOAD_BLOCK(J, W)                                                                            \
    "mov 16*" J "(%q[i]), %k[x" J "]\n\t"                                                              \
    "xor " TF_K(W "+0") ", %k[x" J "]\n\t"                                                             \
    "mov 16*" J "+4(%q[i]), %k[y" J "]\n\t"                                                            \
    "xor " TF_K(W "+1") ", %k[y" J "]\n\t"                                                             \
    "mov 16*" J "+8(%q[i]), %k[a]\n\t"                                                                 \
    "xor " TF_K(W "+2") ", %k[a]\n\t"                                                                  \
    "mov %k[a], " TF_SLOT("0", J, "0") "\n\t"                                                          \
    "mov 16*" J "+12(%q[i]), %k[a]\n\t"                                                                \
    "xor " TF_K(W "+3") ", %k[a]\n\t"                                                                  \
    "mov %k[a], " TF_SLOT("0", J, "1") "\n\t"

// After the last round the slot pair comes first in the block. CHAIN adds
// CBC's XOR with the block before.
#define TF_STORE_BLOCK(J, W, CHAIN)                                                                    \
    "mov " TF_SLOT("0", J, "0") ", %k[a]\n\t"                                                          \
    "xor " TF_K(W "+0") ", %k[a]\n\t"                                                                  \
    CHAIN(J, "0", "a") "mov %k[a], 16*" J "(%q[b])\n\t"                                                \
    "mov " TF_SLOT("0", J, "1") ", %k[a]\n\t"                                                          \
    "xor " TF_K(W "+1") ", %k[a]\n\t"                                                                  \
    CHAIN(J, "1", "a") "mov %k[a], 16*" J "+4(%q[b])\n\t"                                              \
    "xor " TF_K(W "+2") ", %k[x" J "]\n\t"                                                             \
    CHAIN(J, "2", "x" J) "mov %k[x" J "], 16*" J "+8(%q[b])\n\t"                                       \
    "xor " TF_K(W "+3") ", %k[y" J "]\n\t"                                                             \
    CHAIN(J, "3", "y" J) "mov %k[y" J "], 16*" J "+12(%q[b])\n\t"
#define TF_UNCHAINED(J, W, REG)
// Word W of the cipher block before block J, from the caller's copy.
#define TF_CHAINED(J, W, REG) "xor 16*" J "+4*" W "(%q[i]), %k[" REG "]\n\t"

#define TF_LOAD(W) TF_LOAD_BLOCK("0", W) TF_LOAD_BLOCK("1", W) TF_LOAD_BLOCK("2", W) TF_LOAD_BLOCK("3", W)
#define TF_STORE(W, CHAIN)                                                                             \
    "mov 64(%%rsp), %q[b]\n\t" TF_STORE_BLOCK("0", W, CHAIN) TF_STORE_BLOCK("1", W, CHAIN)             \
        TF_STORE_BLOCK("2", W, CHAIN) TF_STORE_BLOCK("3", W, CHAIN)

#define TF_ENCRYPT_ROUNDS                                                                              \
    TF_ENCRYPT_ROUND("0") TF_ENCRYPT_ROUND("1") TF_ENCRYPT_ROUND("2") TF_ENCRYPT_ROUND("3")             \
    TF_ENCRYPT_ROUND("4") TF_ENCRYPT_ROUND("5") TF_ENCRYPT_ROUND("6") TF_ENCRYPT_ROUND("7")             \
    TF_ENCRYPT_ROUND("8") TF_ENCRYPT_ROUND("9") TF_ENCRYPT_ROUND("10") TF_ENCRYPT_ROUND("11")           \
    TF_ENCRYPT_ROUND("12") TF_ENCRYPT_ROUND("13") TF_ENCRYPT_ROUND("14") TF_ENCRYPT_ROUND("15")
#define TF_DECRYPT_ROUNDS                                                                              \
    TF_DECRYPT_ROUND("15") TF_DECRYPT_ROUND("14") TF_DECRYPT_ROUND("13") TF_DECRYPT_ROUND("12")         \
    TF_DECRYPT_ROUND("11") TF_DECRYPT_ROUND("10") TF_DECRYPT_ROUND("9") TF_DECRYPT_ROUND("8")           \
    TF_DECRYPT_ROUND("7") TF_DECRYPT_ROUND("6") TF_DECRYPT_ROUND("5") TF_DECRYPT_ROUND("4")             \
    TF_DECRYPT_ROUND("3") TF_DECRYPT_ROUND("2") TF_DECRYPT_ROUND("1") TF_DECRYPT_ROUND("0")

// The scratch area lies below the red zone that the compiler may be using:
// 64 bytes of slots, then the output pointer while its register serves as
// b, and a's pointer to the cipher blocks before the group's (CBC only).
// Every input is read before any output is written, so in may equal out.
// The slots are cleared before the area is given back.
#define TF_ENTER                                                                                       \
    "sub $256, %%rsp\n\t"                                                                              \
    "mov %q[b], 64(%%rsp)\n\t"                                                                         \
    "mov %q[a], 72(%%rsp)\n\t"
#define TF_LEAVE                                                                                       \
    "xor %k[a], %k[a]\n\t"                                                                             \
    "mov %q[a], 0(%%rsp)\n\t"                                                                          \
    "mov %q[a], 8(%%rsp)\n\t"                                                                          \
    "mov %q[a], 16(%%rsp)\n\t"                                                                         \
    "mov %q[a], 24(%%rsp)\n\t"                                                                         \
    "mov %q[a], 32(%%rsp)\n\t"                                                                         \
    "mov %q[a], 40(%%rsp)\n\t"                                                                         \
    "mov %q[a], 48(%%rsp)\n\t"                                                                         \
    "mov %q[a], 56(%%rsp)\n\t"                                                                         \
    "add $256, %%rsp\n\t"

// Eight words, three working registers, the key and bextr's two controls
// (8 bits from bit 8, 8 bits from bit 16): fourteen registers, all there are
// beside the stack and frame pointers.
#define TF_OPERANDS                                                                                    \
    : [x0] "=&r"(x0), [y0] "=&r"(y0), [x1] "=&r"(x1), [y1] "=&r"(y1), [x2] "=&r"(x2), [y2] "=&r"(y2),  \
      [x3] "=&r"(x3), [y3] "=&r"(y3), [a] "+r"(previous), [i] "+r"(in), [b] "+r"(out)                  \
    : [key] "r"(&key), [c8] "r"(0x0808u), [c16] "r"(0x0810u)                                           \
    : "cc", "memory"

// clang-format on

constexpr std::size_t Group = 4;

enum class TOperation { Encrypt, Decrypt, DecryptCbc };

// One group of blocks; `previous` is CBC's five cipher blocks, the one before
// the group's and the group's own.
template <TOperation Operation>
void OneGroup(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* previous)
{
    std::uint32_t x0, y0, x1, y1, x2, y2, x3, y3;
    if constexpr (Operation == TOperation::Encrypt)
        asm volatile(TF_ENTER TF_LOAD("0") TF_ENCRYPT_ROUNDS TF_STORE("4", TF_UNCHAINED) TF_LEAVE TF_OPERANDS);
    else if constexpr (Operation == TOperation::Decrypt)
        asm volatile(TF_ENTER TF_LOAD("4") TF_DECRYPT_ROUNDS TF_STORE("0", TF_UNCHAINED) TF_LEAVE TF_OPERANDS);
    else
        asm volatile(TF_ENTER TF_LOAD("4") TF_DECRYPT_ROUNDS "mov 72(%%rsp), %q[i]\n\t" TF_STORE("0", TF_CHAINED)
                         TF_LEAVE TF_OPERANDS);
}

template <TOperation Operation>
void Blocks(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    for (; blocks >= Group; blocks -= Group, in += 16 * Group, out += 16 * Group)
        OneGroup<Operation>(key, in, out, nullptr);
    if (blocks > 0)
        (Operation == TOperation::Decrypt ? PortableKernel.decrypt : PortableKernel.encrypt)(key, in, out, blocks);
}

std::size_t DecryptCbc(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                       std::uint8_t* chain)
{
    // A copy of the cipher blocks, since in place the outputs overwrite them.
    std::uint8_t previous[16 * (Group + 1)];
    std::memcpy(previous, chain, 16);
    std::size_t done = 0;
    for (; blocks - done >= Group; done += Group) {
        std::memcpy(previous + 16, in + 16 * done, 16 * Group);
        OneGroup<TOperation::DecryptCbc>(key, in + 16 * done, out + 16 * done, previous);
        std::memcpy(previous, previous + 16 * Group, 16);
    }
    std::memcpy(chain, previous, 16);
    return done;
}

} // namespace

const TKernel Bmi2Kernel{"bmi2", &Blocks<TOperation::Encrypt>, &Blocks<TOperation::Decrypt>, &DecryptCbc};

} // namespace vlm::twofish
