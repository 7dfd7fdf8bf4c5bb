// The heart of a file run: key the cipher, stream the whole input through
// it, wipe it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "cipher/cipher.h"
#include "job/direction.h"
#include "job/key.h"

// A read or write that moved fewer bytes than it should have.
class EFileJobShort : public std::runtime_error {
public:
    enum class TSide { Input, Output };
    EFileJobShort(TSide side, const std::string& message) : std::runtime_error(message), Side(side) {}
    TSide Side;
};

// Called after each slice with the count of bytes processed so far; raises
// to stop the run.
using TFileJobProgress = std::function<void(std::uint64_t done)>;

// Keys `cipher` from `key` and runs byteCount bytes of the input through it
// into the output, as one CBC pass of any length; an input with more than
// byteCount bytes is an error. Without byteCount it reads to the input's
// end, which the input must then report with its first short read. Raises
// on any failure, a short read or write included; the cipher is wiped on
// every path.
void CipherPass(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key, TVLM_stream& input,
                TVLM_stream& output, std::optional<std::uint64_t> byteCount, const TFileJobProgress& progress = {});
