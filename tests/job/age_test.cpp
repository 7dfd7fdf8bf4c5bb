// The age writer and reader against each other at a low work factor, the
// key derivation against its published vectors, and every change to a file
// refused. Debian's age against both is tests/cli/age_test.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "job/age.h"
#include "job/cipherpass.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A byte string as a stream; reads hand out at most `piece` bytes at a time.
class MemoryStream final : public TVLM_stream {
public:
    explicit MemoryStream(Bytes initial = {}, std::uint32_t piece = 1 << 20) : bytes(std::move(initial)), piece_(piece)
    {
    }
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override
    {
        const std::uint32_t n = std::min<std::uint32_t>({count, piece_, std::uint32_t(bytes.size() - at_)});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer);
        at_ += n;
        return n;
    }
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override
    {
        bytes.insert(bytes.end(), buffer, buffer + count);
        return count;
    }
    std::uint64_t Size() override { return bytes.size(); }
    Bytes bytes;

private:
    std::uint32_t piece_;
    std::size_t at_ = 0;
};

// Our own round trips need no costly key: the format takes any work factor.
constexpr unsigned LowWorkFactor = 4;
const TSecret Pass(std::string_view("correct horse"));

Bytes Plain(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    return b;
}

// `plain` as an age file, sealed by `writer` as a pass would hand it pieces
// of `piece` bytes (a whole number of age chunks), the last piece first.
Bytes Sealed(const Bytes& plain, std::size_t piece, TAgeWriter& writer)
{
    MemoryStream file;
    writer.Begin(file);
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < plain.size() || at == 0; at += piece) {
        const std::size_t n = std::min(piece, plain.size() - at);
        Bytes buffer(writer.SealedSize(n));
        std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        pieces.push_back(std::move(buffer));
        if (n == 0)
            break;
    }
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const std::size_t n = std::min(piece, plain.size() - i * piece);
        pieces[i].resize(writer.Seal(i * piece, pieces[i].data(), n, i + 1 == pieces.size()));
    }
    for (const Bytes& p : pieces)
        file.bytes.insert(file.bytes.end(), p.begin(), p.end());
    return file.bytes;
}

Bytes Sealed(const Bytes& plain, std::size_t piece = 1 << 20)
{
    TAgeWriter writer(Pass, LowWorkFactor);
    return Sealed(plain, piece, writer);
}

Bytes Opened(const Bytes& file, const TSecret& pass = Pass, std::uint32_t piece = 1 << 20)
{
    MemoryStream in(file, piece);
    Bytes plain;
    ReadAge(in, pass,
            [&](std::span<const std::uint8_t> chunk) { plain.insert(plain.end(), chunk.begin(), chunk.end()); });
    return plain;
}

std::size_t HeaderSize(const Bytes& file)
{
    const std::string text(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 400));
    return text.find('\n', text.find("\n---") + 1) + 1;
}

TEST(HkdfSha256, MatchesTheRfcsFirstVector)
{
    const Bytes ikm(22, 0x0b), salt{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string info = "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9";
    const TSymmetricKey okm = HkdfSha256(ikm, salt, info);
    const Bytes expected{0x3c, 0xb2, 0x5f, 0x25, 0xfa, 0xac, 0xd5, 0x7a, 0x90, 0x43, 0x4f,
                         0x64, 0xd0, 0x36, 0x2f, 0x2a, 0x2d, 0x2d, 0x0a, 0x90, 0xcf, 0x1a,
                         0x5a, 0x4c, 0x5d, 0xb0, 0x2d, 0x56, 0xec, 0xc4, 0xc5, 0xbf};
    EXPECT_TRUE(std::equal(okm.begin(), okm.end(), expected.begin()));
}

TEST(Age, RoundTripsAroundEveryChunkEdgeWithTheLastChunkFlagged)
{
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 65535u, 65536u, 65537u, 131072u, 131073u, (1u << 20) + 3}) {
        SCOPED_TRACE(n);
        const Bytes plain = Plain(n);
        // The pieces a pass seals do not show in the file.
        const Bytes file = Sealed(plain, 1 << 20), pieces = Sealed(plain, AgeChunkSize);
        EXPECT_EQ(Opened(file), plain);
        EXPECT_EQ(Opened(pieces, Pass, 1000), plain);
        // A full last chunk is not followed by an empty one; only an empty file has one.
        const std::size_t chunks = std::max<std::size_t>(1, (n + AgeChunkSize - 1) / AgeChunkSize);
        EXPECT_EQ(file.size(), HeaderSize(file) + 16 + n + 16 * chunks);
        EXPECT_EQ(pieces.size(), file.size());
    }
}

// The pass seals its chunks on its cipher threads, in any order: the file
// is the same age file on one thread or many, and its digest the reader's.
TEST(Age, SealsThroughAThreadedPass)
{
    const Bytes plain = Plain((5u << 20) + 3);
    const std::unique_ptr<TVLM_cipher> cipher = FindCipherClass("rijndael")->Create();
    const TPassphraseKey key("pass");
    MemoryStream encrypted;
    MemoryStream in(plain);
    CipherPass(TFileJobDirection::Encrypt, *cipher, key, in, encrypted, plain.size());
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TAgeWriter writer(Pass, LowWorkFactor, true);
        MemoryStream source(encrypted.bytes), file;
        writer.Begin(file);
        CipherPass(TFileJobDirection::Decrypt, *cipher, key, source, file, plain.size(), {}, threads, &writer);
        EXPECT_EQ(Opened(file.bytes), plain);
        MemoryStream again(file.bytes);
        EXPECT_EQ(ReadAge(again, Pass), writer.ContentHash());
    }
}

TEST(Age, WritesTheHeaderAsAgeDoes)
{
    const Bytes file = Sealed({});
    const std::string header(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(HeaderSize(file)));
    // Salt and MAC in Base64 without padding: 22 and 43 characters.
    const auto base64 = [](const std::string& text, std::size_t n) {
        return text.size() == n && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                          "0123456789+/") == std::string::npos;
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = header.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(header.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << header;
    EXPECT_EQ(lines[0], "age-encryption.org/v1");
    EXPECT_EQ(lines[1].substr(0, 10), "-> scrypt ");
    EXPECT_TRUE(base64(lines[1].substr(10, 22), 22)) << lines[1];
    EXPECT_EQ(lines[1].substr(32), " 4");
    EXPECT_TRUE(base64(lines[2], 43)) << lines[2];
    EXPECT_EQ(lines[3].substr(0, 4), "--- ");
    EXPECT_TRUE(base64(lines[3].substr(4), 43)) << lines[3];
}

TEST(Age, ReturnsTheHashOfThePlainTextTheWriterHad)
{
    for (const std::size_t n : {0u, 100000u, 3u << 20}) {
        const Bytes plain = Plain(n);
        TAgeWriter writer(Pass, LowWorkFactor, true);
        MemoryStream in(Sealed(plain, 1 << 20, writer));
        EXPECT_EQ(ReadAge(in, Pass), writer.ContentHash()) << n;
    }
    // One byte more or less, or another byte, is another digest.
    TAgeWriter a(Pass, LowWorkFactor, true), b(Pass, LowWorkFactor, true), c(Pass, LowWorkFactor, true);
    Bytes plain = Plain(70000);
    Sealed(plain, 1 << 20, a);
    plain[69999] ^= 1;
    Sealed(plain, 1 << 20, b);
    plain.pop_back();
    Sealed(plain, 1 << 20, c);
    EXPECT_NE(a.ContentHash(), b.ContentHash());
    EXPECT_NE(b.ContentHash(), c.ContentHash());
}

TEST(Age, RefusesAWrongPassPhraseAndEveryChangedBit)
{
    const Bytes file = Sealed(Plain(131073)); // three chunks, the last of one byte
    EXPECT_THROW(Opened(file, TSecret(std::string_view("correct horse!"))), EAgeError);
    // Every bit of the header, then bits of the nonce and of each chunk.
    std::vector<std::size_t> bits;
    for (std::size_t i = 0; i < 8 * HeaderSize(file); ++i)
        bits.push_back(i);
    for (const std::size_t byte :
         {HeaderSize(file), HeaderSize(file) + 15, HeaderSize(file) + 16, HeaderSize(file) + 16 + 65536 + 15,
          HeaderSize(file) + 16 + 65552 + 7, file.size() - 1})
        bits.push_back(8 * byte + 5);
    for (const std::size_t bit : bits) {
        Bytes changed = file;
        changed[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_THROW(Opened(changed), EAgeError) << "bit " << bit;
    }
}

TEST(Age, RefusesATruncationAnywhereAndBytesAppended)
{
    const Bytes file = Sealed(Plain(131072)); // two full chunks
    const std::size_t payload = HeaderSize(file) + 16;
    for (const std::size_t size : {std::size_t(0), std::size_t(10), HeaderSize(file) - 1, HeaderSize(file), payload,
                                   payload + 16, payload + 65552, payload + 65552 + 16, file.size() - 1}) {
        EXPECT_THROW(Opened(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size))), EAgeError)
            << "truncated to " << size;
    }
    Bytes longer = file;
    longer.push_back(0);
    EXPECT_THROW(Opened(longer), EAgeError);
}

TEST(Age, RefusesOtherRecipientsAndExcessiveWorkFactorsWithTheirReason)
{
    const auto message = [](const std::string& text) {
        MemoryStream in(Bytes(text.begin(), text.end()));
        try {
            ReadAge(in, Pass);
        } catch (const EAgeError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message("hello\n"), "not an age v1 file");
    EXPECT_EQ(message("age-encryption.org/v1\n-> X25519 abc\nAAAA\n--- AAAA\n"),
              "not an age file for a pass phrase: its recipient is of type X25519");
    EXPECT_EQ(message("age-encryption.org/v1\n-> scrypt AAAAAAAAAAAAAAAAAAAAAA 23\nAAAA\n--- AAAA\n"),
              "the scrypt work factor 2^23 is above the 2^22 this reader takes");
    // Padding and set bits past the last byte are other spellings of a salt.
    EXPECT_EQ(message("age-encryption.org/v1\n-> scrypt AAAAAAAAAAAAAAAAAAAAAB 10\nAAAA\n--- AAAA\n"),
              "damaged age header: the salt is not Base64 as age writes it");
    EXPECT_EQ(message("age-encryption.org/v1\n-> scrypt AAAAAAAAAAAAAAAAAAAAAA== 10\nAAAA\n--- AAAA\n"),
              "damaged age header: the salt is not Base64 as age writes it");
}

} // namespace
