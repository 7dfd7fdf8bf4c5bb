// age v1 files (age-encryption.org/v1) under a pass phrase: one scrypt
// recipient, the header's MAC, and ChaCha20-Poly1305 over chunks of 64 KiB,
// the last one flagged. Where files in our own format go to be kept: their
// key is no stronger than the pass phrase's MD5 and nothing authenticates
// them; an age file has a salted, costly key and any change to it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/secret.h"
#include "cipher/stream.h"
#include "job/agecrypto.h"
#include "job/filerun.h"

// scrypt's work factor as age -p writes it (2^18, about half a second), and
// the most this reader takes, as age does: 2^22 takes 4 GiB of memory.
inline constexpr unsigned AgeWorkFactor = 18, AgeMaxWorkFactor = 22;
// The plain text of each chunk but the last, which may be shorter.
inline constexpr std::uint32_t AgeChunkSize = 64 * 1024;

// An age file that cannot be opened: not age, not for a pass phrase, the
// wrong pass phrase, or damaged, truncated or altered anywhere.
class EAgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes what the pass gives as an age file. The key is derived (scrypt, the
// costly part) on construction; Begin writes the header, and the pass's
// chunks are sealed in place on its cipher threads, each a whole number of
// age chunks but the last.
class TAgeWriter final : public TOutputFormat {
public:
    // workFactor from 1 to AgeMaxWorkFactor; age -p uses AgeWorkFactor.
    // With hashContent, the plain text is hashed too (see ContentHash).
    TAgeWriter(const TSecret& passphrase, unsigned workFactor, bool hashContent = false);

    void Begin(TVLM_stream& file) override;
    std::size_t SealedSize(std::size_t size) const override;
    std::size_t Seal(std::uint64_t offset, std::uint8_t* data, std::size_t size, bool last) override;

    // The digest of the plain text sealed, once the last chunk is: BLAKE2b
    // (TContentHash) over that of each age chunk, as ReadAge computes it.
    TContentDigest ContentHash() const;

private:
    std::string header_;
    TSymmetricKey payloadKey_;
    std::array<std::uint8_t, 16> payloadNonce_{};
    const bool hashContent_;
    std::mutex lock_;
    std::vector<TContentDigest> chunkDigests_; // by chunk number
};

// Each chunk of plain text, once it is authenticated.
using TAgePlainSink = std::function<void(std::span<const std::uint8_t> plain)>;

// Reads an age file under `passphrase` from `input` to its end and checks
// all of it; raises EAgeError for anything age would refuse, and for a
// recipient other than one pass phrase. `sink`, where given, has each chunk
// as it is authenticated: a file refused later may have given some chunks.
// Returns the digest of the plain text (see TContentHash).
TContentDigest ReadAge(TVLM_stream& input, const TSecret& passphrase, const TAgePlainSink& sink = {});
