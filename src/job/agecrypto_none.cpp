/*
 * Where a build has no libsodium, every free function but AgeAvailable raises EAgeUnavailable, and
 * so do both hash constructors, so a caller gets an exception rather than an unfilled key or
 * buffer.
 */
#include "job/agecrypto.h"

bool AgeAvailable() { return false; }

void FillRandom(std::span<std::uint8_t>) { throw EAgeUnavailable(); }

TSymmetricKey Scrypt(std::string_view, std::span<const std::uint8_t>, unsigned) { throw EAgeUnavailable(); }

void AeadSeal(const TSymmetricKey&, const TAeadNonce&, std::span<const std::uint8_t>, std::span<std::uint8_t>)
{
    throw EAgeUnavailable();
}

bool AeadOpen(const TSymmetricKey&, const TAeadNonce&, std::span<const std::uint8_t>, std::span<std::uint8_t>)
{
    throw EAgeUnavailable();
}

// Empty but complete: the unique_ptr member cannot destroy an incomplete type.
struct THmacSha256::TState {};
THmacSha256::THmacSha256(std::span<const std::uint8_t>) { throw EAgeUnavailable(); }
THmacSha256::~THmacSha256() = default;
// Unreachable, as no object outlives its constructor's throw.
void THmacSha256::Update(std::span<const std::uint8_t>) {}
void THmacSha256::Final(std::span<std::uint8_t, Sha256Size>) {}

struct TContentHash::TState {};
TContentHash::TContentHash() { throw EAgeUnavailable(); }
TContentHash::~TContentHash() = default;
void TContentHash::Update(std::span<const std::uint8_t>) {}
TContentDigest TContentHash::Final() { return {}; }
