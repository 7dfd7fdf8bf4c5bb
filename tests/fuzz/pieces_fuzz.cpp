// libvellumor's streams with the data cut into pieces anywhere: every
// algorithm, both ways, in place or not, must give what one piece over the
// whole gives, write no more than it says, and refuse a piece after the
// end with a status.
//
// Input: the algorithm, the direction, then pairs of a piece's length and
// whether it goes in place, then the data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "vellumor.h"

using vlmfuzz::Bytes;
using vlmfuzz::Require;

namespace {

struct Piece {
    std::size_t length;
    bool inPlace;
};

const vlm_keys* Keys()
{
    static vlm_keys* keys = [] {
        vlm_keys* k = nullptr;
        Require(vlm_keys_new("fuzz", 4, nullptr, 0, &k) == VLM_OK, "keys");
        return k;
    }();
    return keys;
}

Bytes Through(vlm_direction direction, const char* algorithm, const Bytes& data, const std::vector<Piece>& pieces)
{
    vlm_stream* stream = nullptr;
    Require(vlm_stream_new(direction, algorithm, Keys(), 0, &stream) == VLM_OK, "stream");
    Bytes result;
    std::size_t at = 0;
    for (const Piece& p : pieces) {
        // Exactly the room the piece may need, so that ASan sees a write past it.
        Bytes piece(data.begin() + at, data.begin() + at + p.length);
        piece.resize(p.length + VLM_MAX_HELD);
        Bytes out(piece.size());
        std::uint8_t* to = p.inPlace ? piece.data() : out.data();
        std::size_t written = piece.size();
        Require(vlm_stream_update(stream, piece.data(), p.length, to, &written) == VLM_OK, "update");
        Require(written % 8 == 0 && written <= p.length + VLM_MAX_HELD, "whole blocks written");
        result.insert(result.end(), to, to + written);
        at += p.length;
    }
    std::uint8_t tail[VLM_MAX_HELD];
    std::size_t written = sizeof tail;
    Require(vlm_stream_final(stream, tail, &written) == VLM_OK, "final");
    result.insert(result.end(), tail, tail + written);
    Require(vlm_stream_update(stream, tail, 1, tail, &written) == VLM_ERR_FINISHED, "nothing after the end");
    vlm_stream_free(stream);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const char* algorithm = vlm_algorithm_name(in.ConsumeIntegralInRange<std::size_t>(0, vlm_algorithm_count() - 1));
    const vlm_direction direction = in.ConsumeBool() ? VLM_DECRYPT : VLM_ENCRYPT;
    std::vector<Piece> pieces;
    std::size_t total = 0;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    for (std::size_t i = 0; i < count; ++i) {
        pieces.push_back({in.ConsumeIntegralInRange<std::size_t>(0, 200), in.ConsumeBool()});
        total += pieces.back().length;
    }
    const Bytes message = vlmfuzz::ExactBytes(in, total);
    Require(Through(direction, algorithm, message, pieces) ==
                Through(direction, algorithm, message, {{message.size(), false}}),
            "pieces give what one piece gives");
    return 0;
}
