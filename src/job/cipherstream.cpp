#include "job/cipherstream.h"

#include <algorithm>
#include <cstring>

namespace {

// The most a single cipher call takes: a whole number of blocks of either
// size, far below the call's 32-bit count.
constexpr std::size_t CallLimit = std::size_t(1) << 30;

} // namespace

TCipherStream::TCipherStream(TFileJobDirection direction, const TVLM_cipherclass& algorithm, const TPassphraseKey& key)
    : cipher_(algorithm.Create()),
      op_(direction == TFileJobDirection::Encrypt ? &TVLM_cipher::EncryptBuffer : &TVLM_cipher::DecryptBuffer)
{
    if (const auto* block = dynamic_cast<const TVLM_blockcipher*>(cipher_.get()))
        blockSize_ = block->QueryBlockSize() / 8;
    if (blockSize_ == 0 || blockSize_ > MaxHeld + 1)
        throw std::logic_error("a block size the stream cannot hold");
    key.Key(*cipher_);
}

TCipherStream::~TCipherStream() { cipher_->Wipe(); }

void TCipherStream::CheckOpen() const
{
    if (finished_)
        throw EStreamFinished();
}

void TCipherStream::Run(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        const std::size_t n = std::min(count, CallLimit);
        (cipher_.get()->*op_)(in, out, static_cast<std::uint32_t>(n));
        in += n;
        out += n;
        count -= n;
    }
}

std::size_t TCipherStream::Update(std::span<const std::uint8_t> in, std::uint8_t* out)
{
    CheckOpen();
    if (in.empty())
        return 0;
    const std::size_t whole = (held_ + in.size()) / blockSize_ * blockSize_;
    if (whole == 0) {
        std::memcpy(heldBytes_.data() + held_, in.data(), in.size());
        held_ += in.size();
        return 0;
    }
    // The held bytes and the piece's first ones make the first block; the
    // rest of the piece's whole blocks follow it, Held() bytes further on
    // in `out` than in `in`, and what is left over is held for the next call.
    const std::size_t fill = held_ > 0 ? blockSize_ - held_ : 0;
    const std::size_t rest = whole - (held_ > 0 ? blockSize_ : 0);
    SecureArray<std::uint8_t, MaxHeld + 1> first;
    std::memcpy(first.data(), heldBytes_.data(), held_);
    std::memcpy(first.data() + held_, in.data(), fill);
    const bool completes = held_ > 0;
    held_ = in.size() - fill - rest;
    std::memcpy(heldBytes_.data(), in.data() + fill + rest, held_);
    if (completes) {
        // Moved first, so that in place the first block's output does not
        // overwrite input not read yet.
        std::memmove(out + blockSize_, in.data() + fill, rest);
        Run(first.data(), out, blockSize_);
        Run(out + blockSize_, out + blockSize_, rest);
    } else {
        Run(in.data(), out, rest);
    }
    return whole;
}

std::size_t TCipherStream::Final(std::uint8_t* out)
{
    CheckOpen();
    finished_ = true;
    const std::size_t n = held_;
    Run(heldBytes_.data(), out, n);
    SecureZero(heldBytes_.data(), heldBytes_.size());
    held_ = 0;
    cipher_->Wipe();
    return n;
}
