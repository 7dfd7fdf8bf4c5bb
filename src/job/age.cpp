#include "job/age.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <semaphore>
#include <string_view>
#include <vector>

#include "job/cipherpass.h"
#include "job/sizetext.h"

namespace {

constexpr std::string_view Version = "age-encryption.org/v1";
constexpr std::string_view ScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t FileKeySize = 16, SaltSize = 16, PayloadNonceSize = 16;
// A stanza's body is wrapped at this many Base64 characters; its last line is shorter.
constexpr std::size_t BodyColumns = 64;
constexpr std::uint32_t SealedChunkSize = AgeChunkSize + AeadTagSize;
// A header with one pass phrase stanza is under 200 bytes; this bounds what
// is read before anything is known.
constexpr std::size_t MaxHeaderSize = 4096;

using TFileKey = SecureArray<std::uint8_t, FileKeySize>;

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The standard alphabet without padding, as age writes it.
std::string Base64(std::span<const std::uint8_t> bytes)
{
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (std::uint8_t b : bytes) {
        bits = (bits << 8) | b;
        for (held += 8; held >= 6; held -= 6)
            text += Alphabet[(bits >> (held - 6)) & 63];
    }
    if (held > 0)
        text += Alphabet[(bits << (6 - held)) & 63];
    return text;
}

// The reverse, canonical only: no padding, no other characters, and no bits
// set past the last byte, so that each byte string has one spelling.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text)
{
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const std::size_t value = Alphabet.find(c);
        if (value == std::string_view::npos)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    if ((bits & ((1u << held) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

// scrypt takes 2^workFactor KiB: the files of a batch derive their keys at
// most this many at a time (1 GiB at the default work factor), whatever
// their number of jobs.
constexpr std::ptrdiff_t ScryptsAtOnce = 4;

// scrypt's salt is the label and the stanza's random salt.
TSymmetricKey WrapKey(const TSecret& passphrase, std::span<const std::uint8_t> salt, unsigned workFactor)
{
    static std::counting_semaphore<ScryptsAtOnce> room(ScryptsAtOnce);
    struct TTaken {
        TTaken() { room.acquire(); }
        ~TTaken() { room.release(); }
        TTaken(const TTaken&) = delete;
        TTaken& operator=(const TTaken&) = delete;
    } taken;
    std::vector<std::uint8_t> labelled(ScryptLabel.begin(), ScryptLabel.end());
    labelled.insert(labelled.end(), salt.begin(), salt.end());
    return Scrypt(passphrase.View(), labelled, workFactor);
}

// The header's MAC covers it up to and including "---".
std::array<std::uint8_t, Sha256Size> HeaderMac(const TFileKey& fileKey, std::string_view header)
{
    const TSymmetricKey macKey = HkdfSha256(fileKey, {}, "header");
    std::array<std::uint8_t, Sha256Size> mac;
    THmacSha256 hmac(macKey);
    hmac.Update(Bytes(header));
    hmac.Final(mac);
    return mac;
}

TSymmetricKey PayloadKey(const TFileKey& fileKey, std::span<const std::uint8_t> nonce)
{
    return HkdfSha256(fileKey, nonce, "payload");
}

// A chunk's nonce: its number, big-endian in 11 bytes, and 1 for the last.
TAeadNonce ChunkNonce(std::uint64_t counter, bool last)
{
    TAeadNonce nonce{};
    for (int i = 10; i >= 3; --i, counter >>= 8)
        nonce[i] = static_cast<std::uint8_t>(counter);
    nonce[11] = last ? 1 : 0;
    return nonce;
}

void WriteAll(TVLM_stream& file, std::span<const std::uint8_t> bytes)
{
    const std::uint32_t n = file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (n != bytes.size())
        throw EFileJobShort(EFileJobShort::TSide::Output, "wrote " + PartOfWholeText(n, bytes.size()));
}

// Reads as much as `out` holds, short only at the input's end.
std::size_t ReadFull(TVLM_stream& input, std::span<std::uint8_t> out)
{
    std::size_t got = 0;
    while (got < out.size()) {
        const std::uint32_t n =
            input.Read(out.data() + got, static_cast<std::uint32_t>(std::min<std::size_t>(out.size() - got, 1 << 20)));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

TAgeWriter::TAgeWriter(const TSecret& passphrase, unsigned workFactor, bool hashContent) : hashContent_(hashContent)
{
    if (workFactor < 1 || workFactor > AgeMaxWorkFactor)
        throw std::invalid_argument("the scrypt work factor must be from 1 to " + std::to_string(AgeMaxWorkFactor));
    TFileKey fileKey;
    std::array<std::uint8_t, SaltSize> salt;
    FillRandom(fileKey);
    FillRandom(salt);
    FillRandom(payloadNonce_);
    std::array<std::uint8_t, FileKeySize + AeadTagSize> wrapped;
    AeadSeal(WrapKey(passphrase, salt, workFactor), TAeadNonce{}, fileKey, wrapped);
    header_ = std::string(Version) + "\n-> scrypt " + Base64(salt) + " " + std::to_string(workFactor) + "\n" +
              Base64(wrapped) + "\n---";
    const std::string mac = Base64(HeaderMac(fileKey, header_));
    header_.append(" ").append(mac).append("\n");
    payloadKey_ = PayloadKey(fileKey, payloadNonce_);
}

void TAgeWriter::Begin(TVLM_stream& file)
{
    WriteAll(file, Bytes(header_));
    WriteAll(file, payloadNonce_);
}

std::size_t TAgeWriter::SealedSize(std::size_t size) const
{
    // An empty file is one empty chunk.
    return size + AeadTagSize * std::max<std::size_t>(1, (size + AgeChunkSize - 1) / AgeChunkSize);
}

std::size_t TAgeWriter::Seal(std::uint64_t offset, std::uint8_t* data, std::size_t size, bool last)
{
    static_assert(PassChunkSize % AgeChunkSize == 0);
    // Only the last chunk may be short, and only an empty file's empty.
    if (offset % AgeChunkSize != 0 || (!last && size % AgeChunkSize != 0) || (size == 0 && (offset > 0 || !last)))
        throw std::logic_error("TAgeWriter::Seal: a chunk not on an age chunk's edge");
    const std::size_t chunks = std::max<std::size_t>(1, (size + AgeChunkSize - 1) / AgeChunkSize);
    const std::uint64_t first = offset / AgeChunkSize;
    std::vector<TContentDigest> digests(hashContent_ ? chunks : 0);
    // From the last chunk to the first, each moved up to its place, which
    // overlaps only its own plain text and the chunks after it, already sealed.
    for (std::size_t i = chunks; i-- > 0;) {
        const std::size_t n = std::min<std::size_t>(AgeChunkSize, size - i * AgeChunkSize);
        std::uint8_t* sealed = data + i * (AgeChunkSize + AeadTagSize);
        std::memmove(sealed, data + i * AgeChunkSize, n);
        if (hashContent_) {
            TContentHash hash;
            hash.Update({sealed, n});
            digests[i] = hash.Final();
        }
        AeadSeal(payloadKey_, ChunkNonce(first + i, last && i + 1 == chunks), {sealed, n}, {sealed, n + AeadTagSize});
    }
    if (hashContent_) {
        const std::lock_guard lock(lock_);
        if (chunkDigests_.size() < first + chunks)
            chunkDigests_.resize(first + chunks);
        std::copy(digests.begin(), digests.end(), chunkDigests_.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return SealedSize(size);
}

TContentDigest TAgeWriter::ContentHash() const
{
    if (!hashContent_)
        throw std::logic_error("TAgeWriter::ContentHash: not hashed");
    TContentHash hash;
    for (const TContentDigest& digest : chunkDigests_)
        hash.Update(digest);
    return hash.Final();
}

namespace {

// The header, read a line at a time from a buffer whose bytes past the
// header are the payload's start.
class THeaderReader final {
public:
    explicit THeaderReader(TVLM_stream& input) : buffer_(MaxHeaderSize) { buffer_.resize(ReadFull(input, buffer_)); }

    // The next line, without its LF; a header without one is not age.
    std::string_view Line()
    {
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
        const auto end = std::find(begin, buffer_.end(), '\n');
        if (end == buffer_.end())
            throw EAgeError(pos_ == 0 ? "not an age file" : "not an age file: its header does not end");
        const std::string_view line(reinterpret_cast<const char*>(&*begin), static_cast<std::size_t>(end - begin));
        pos_ += line.size() + 1;
        return line;
    }
    // What has been read: the header's text from its start.
    std::string_view Read() const { return {reinterpret_cast<const char*>(buffer_.data()), pos_}; }
    std::span<const std::uint8_t> Rest() const { return std::span(buffer_).subspan(pos_); }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
};

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

std::vector<std::uint8_t> Decoded(std::string_view text, const char* what)
{
    auto bytes = DecodeBase64(text);
    if (!bytes)
        throw EAgeError(std::string("damaged age header: ") + what + " is not Base64 as age writes it");
    return std::move(*bytes);
}

unsigned WorkFactor(std::string_view text)
{
    // Decimal without a leading zero, as age takes it.
    if (text.empty() || text.size() > 2 || text[0] == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw EAgeError("damaged age header: the scrypt work factor is not a number");
    const unsigned n = static_cast<unsigned>(std::stoul(std::string(text)));
    if (n > AgeMaxWorkFactor)
        throw EAgeError("the scrypt work factor 2^" + std::to_string(n) + " is above the 2^" +
                        std::to_string(AgeMaxWorkFactor) + " this reader takes");
    return n;
}

// The file key from the header's one scrypt stanza, and the MAC checked.
TFileKey OpenHeader(THeaderReader& header, const TSecret& passphrase)
{
    if (header.Line() != Version)
        throw EAgeError("not an age v1 file");
    const std::vector<std::string_view> stanza = Words(header.Line());
    if (stanza.size() < 2 || stanza[0] != "->")
        throw EAgeError("damaged age header: no recipient");
    if (stanza[1] != "scrypt")
        throw EAgeError("not an age file for a pass phrase: its recipient is of type " + std::string(stanza[1]));
    if (stanza.size() != 4)
        throw EAgeError("damaged age header: the scrypt recipient takes a salt and a work factor");
    const std::vector<std::uint8_t> salt = Decoded(stanza[2], "the salt");
    if (salt.size() != SaltSize)
        throw EAgeError("damaged age header: the salt is not 16 bytes");
    const unsigned workFactor = WorkFactor(stanza[3]);
    std::string body;
    for (std::string_view line;; body += line) {
        line = header.Line();
        if (line.size() > BodyColumns)
            throw EAgeError("damaged age header: a line of the recipient is too long");
        if (line.size() < BodyColumns) {
            body += line;
            break;
        }
    }
    const std::vector<std::uint8_t> wrapped = Decoded(body, "the wrapped key");
    if (wrapped.size() != FileKeySize + AeadTagSize)
        throw EAgeError("damaged age header: the wrapped key is not 32 bytes");
    const std::string_view beforeMac = header.Read();
    const std::vector<std::string_view> end = Words(header.Line());
    if (end.size() != 2 || end[0] != "---")
        throw EAgeError(end[0].starts_with("->") ? "not an age file for one pass phrase: it has more than one recipient"
                                                 : "damaged age header: no MAC line");
    const std::vector<std::uint8_t> mac = Decoded(end[1], "the MAC");
    TFileKey fileKey;
    if (!AeadOpen(WrapKey(passphrase, salt, workFactor), TAeadNonce{}, wrapped, fileKey))
        throw EAgeError("wrong pass phrase, or a damaged age header");
    const auto expected = HeaderMac(fileKey, std::string(beforeMac) + "---");
    if (mac.size() != expected.size() || !std::equal(mac.begin(), mac.end(), expected.begin()))
        throw EAgeError("damaged age header: its MAC does not match");
    return fileKey;
}

// The payload's bytes: those the header's read left over, then the input's.
class TPayload final {
public:
    TPayload(std::span<const std::uint8_t> start, TVLM_stream& rest) : start_(start), rest_(rest) {}
    std::size_t Read(std::span<std::uint8_t> out)
    {
        const std::size_t n = std::min(out.size(), start_.size());
        std::copy_n(start_.begin(), n, out.begin());
        start_ = start_.subspan(n);
        return n + ReadFull(rest_, out.subspan(n));
    }

private:
    std::span<const std::uint8_t> start_;
    TVLM_stream& rest_;
};

} // namespace

TContentDigest ReadAge(TVLM_stream& input, const TSecret& passphrase, const TAgePlainSink& sink)
{
    THeaderReader header(input);
    const TFileKey fileKey = OpenHeader(header, passphrase);
    TPayload payload(header.Rest(), input);
    std::array<std::uint8_t, PayloadNonceSize> nonce;
    if (payload.Read(nonce) != nonce.size())
        throw EAgeError("truncated age file: its payload is missing");
    const TSymmetricKey key = PayloadKey(fileKey, nonce);

    // One byte more than a chunk tells whether another follows.
    std::vector<std::uint8_t> sealed(SealedChunkSize + 1);
    const auto plain = std::make_unique<SecureArray<std::uint8_t, AgeChunkSize>>();
    TContentHash hash; // over each chunk's digest, as TAgeWriter::ContentHash
    std::size_t have = payload.Read(sealed);
    for (std::uint64_t counter = 0;; ++counter) {
        const bool last = have <= SealedChunkSize;
        const std::size_t n = last ? have : SealedChunkSize;
        // Only an empty file's one chunk may be empty.
        if (n < AeadTagSize || (last && n == AeadTagSize && counter > 0))
            throw EAgeError("truncated age file");
        const std::span<std::uint8_t> opened = std::span(*plain).first(n - AeadTagSize);
        if (!AeadOpen(key, ChunkNonce(counter, last), std::span(sealed).first(n), opened))
            throw EAgeError("damaged or truncated age file: chunk " + std::to_string(counter + 1) +
                            " is not authentic");
        TContentHash chunk;
        chunk.Update(opened);
        hash.Update(chunk.Final());
        if (sink)
            sink(opened);
        SecureZero(opened.data(), opened.size());
        if (last)
            return hash.Final();
        sealed[0] = sealed[SealedChunkSize];
        have = 1 + payload.Read(std::span(sealed).subspan(1));
    }
}
