// Every chaining mode of both block sizes against the mode model, with the
// message split into calls at arbitrary points: the calls must give what
// the model gives for the same calls, one call over the whole message must
// too, and the two must agree wherever the splits fall on block boundaries
// (anywhere in CFB-8). Decryption with the same splits, and in one call
// after keying again, restores the message. In CBC the pieces are also
// encrypted at once as chains of their own from the initial vector, each as
// the model encrypts it alone.
//
// Input: the cipher (the test cipher of either block size or one of the
// registry), the mode, whether to go through EncryptBuffer/DecryptBuffer,
// the key, the initial vector, the split lengths and whether each call
// works in place, then the message.
#include <cstdint>
#include <vector>

#include "cipher/registry.h"
#include "fuzz.h"
#include "support/modemodel.h"
#include "support/modes.h"
#include "support/testcipher.h"

using vlmfuzz::Bytes;
using vlmfuzz::Require;

namespace {

std::vector<const TVLM_cipherclass*> Classes()
{
    std::vector<const TVLM_cipherclass*> all{&CipherClassOf<vlm::test::TestCipher<8>>(),
                                             &CipherClassOf<vlm::test::TestCipher<16>>()};
    for (const TVLM_cipherclass* c : CipherClasses())
        all.push_back(c);
    return all;
}

struct Call {
    std::size_t length;
    bool inPlace;
};

// The calls of op over msg, one per entry of calls, each from its own
// buffer of exactly its length.
Bytes RunCalls(TVLM_blockcipher& c, vlm::test::ModeOp op, const Bytes& msg, const std::vector<Call>& calls)
{
    Bytes out;
    std::size_t at = 0;
    for (const Call& call : calls) {
        Bytes piece(msg.begin() + at, msg.begin() + at + call.length);
        if (call.inPlace) {
            (c.*op)(piece.data(), piece.data(), std::uint32_t(piece.size()));
        } else {
            const Bytes source = piece;
            std::fill(piece.begin(), piece.end(), 0xEE);
            (c.*op)(source.data(), piece.data(), std::uint32_t(piece.size()));
        }
        out.insert(out.end(), piece.begin(), piece.end());
        at += call.length;
    }
    return out;
}

Bytes Chain(TVLM_blockcipher& c, std::size_t B)
{
    Bytes cv(B);
    c.ReadChain(cv.data());
    return cv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<const TVLM_cipherclass*> classes = Classes();
    FuzzedDataProvider in(data, size);
    const TVLM_cipherclass& cls = *classes[in.ConsumeIntegralInRange<std::size_t>(0, classes.size() - 1)];
    const vlm::test::Mode& mode =
        vlm::test::Modes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(vlm::test::Modes) - 1)];
    const bool dispatch = in.ConsumeBool();
    const vlmfuzz::Keying keying = vlmfuzz::ReadKeying(in, cls);
    const std::size_t B = cls.QueryBlockSize() / 8;

    // A split length is whole blocks or any count, so that both kinds of split come up.
    std::vector<Call> calls(in.ConsumeIntegralInRange<std::size_t>(1, 8));
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const bool blocks = in.ConsumeBool();
        calls[i].length =
            blocks ? B * in.ConsumeIntegralInRange<std::size_t>(0, 8) : in.ConsumeIntegral<std::uint8_t>();
    }
    for (Call& call : calls)
        call.inPlace = in.ConsumeBool();
    const Bytes msg = in.ConsumeRemainingBytes<std::uint8_t>();
    std::size_t rest = msg.size();
    bool splitsOnBlocks = true;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        calls[i].length = i + 1 < calls.size() ? std::min(calls[i].length, rest) : rest;
        rest -= calls[i].length;
        if (i + 1 < calls.size() && calls[i].length % B != 0)
            splitsOnBlocks = false;
    }

    const auto c = vlmfuzz::CreateBlockCipher(cls), ref = vlmfuzz::CreateBlockCipher(cls);
    keying.Apply(*c);
    keying.Apply(*ref);
    const Bytes iv = Chain(*c, B);
    Bytes zero(B, 0);
    ref->EncryptBlock(zero.data(), zero.data());
    Require(iv == keying.iv.value_or(zero), "keying starts from the given iv, or else from E(zero block)");

    c->CipherMode = mode.mode;
    const vlm::test::ModeOp encrypt = dispatch ? &TVLM_blockcipher::EncryptBuffer : mode.encrypt;
    const vlm::test::ModeOp decrypt = dispatch ? &TVLM_blockcipher::DecryptBuffer : mode.decrypt;

    const Bytes split = RunCalls(*c, encrypt, msg, calls);
    const Bytes splitChain = Chain(*c, B);
    Bytes cv = iv, expected;
    for (std::size_t at = 0; const Call& call : calls) {
        const Bytes part =
            vlm::test::ModeModel(*ref, mode.mode, Bytes(msg.begin() + at, msg.begin() + at + call.length), cv);
        expected.insert(expected.end(), part.begin(), part.end());
        at += call.length;
    }
    Require(split == expected, "split calls give what the model gives");
    Require(splitChain == cv, "split calls leave the chaining value the model leaves");

    c->Rewind();
    const Bytes whole = RunCalls(*c, encrypt, msg, {{msg.size(), false}});
    Bytes wholeCv = iv;
    Require(whole == vlm::test::ModeModel(*ref, mode.mode, msg, wholeCv), "one call gives what the model gives");
    Require(Chain(*c, B) == wholeCv, "one call leaves the chaining value the model leaves");
    if (splitsOnBlocks || mode.mode == cmCFB8bit)
        Require(split == whole, "splits on block boundaries do not show");

    if (mode.mode == cmCBC) {
        std::vector<Bytes> pieces, chains(calls.size(), iv);
        std::vector<TVLM_cbcchain> spans;
        for (std::size_t at = 0; const Call& call : calls) {
            pieces.emplace_back(msg.begin() + at, msg.begin() + at + call.length);
            at += call.length;
        }
        std::vector<Bytes> out = pieces;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (!calls[i].inPlace)
                std::fill(out[i].begin(), out[i].end(), 0xEE);
            spans.push_back({calls[i].inPlace ? out[i].data() : pieces[i].data(), out[i].data(),
                             std::uint32_t(out[i].size()), chains[i].data()});
        }
        c->EncryptChainsCBC(spans);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            Bytes alone = iv;
            Require(out[i] == vlm::test::ModeModel(*ref, cmCBC, pieces[i], alone), "each chain as the model alone");
            Require(chains[i] == alone, "each chain's value as the model leaves it");
        }
    }

    c->Rewind();
    Require(RunCalls(*c, decrypt, split, calls) == msg, "decryption with the same splits restores the message");
    Require(Chain(*c, B) == cv, "decryption leaves the chaining value encryption left");
    keying.Apply(*c);
    Require(RunCalls(*c, decrypt, whole, {{whole.size(), true}}) == msg, "decryption after keying again restores it");
    return 0;
}
