#include "job/noisecheck.h"

#include "cipher/registry.h"

TNoiseCheck CheckNoise(std::span<const std::uint8_t> start, TVLM_cipher& cipher, const TKeyCandidates& keys)
{
    TNoiseCheck check;
    check.noise = JudgeDecryption(start, cipher, keys.front().key).plausibility == TPlausibility::Noise;
    if (check.noise) {
        check.candidates = JudgeCandidates(start, keys);
        check.chosen = ChooseCandidate(check.candidates).chosen;
    }
    return check;
}

std::string EncodingShown(const std::string& encoding)
{
    if (encoding == "utf-8")
        return "UTF-8";
    for (const std::string prefix : {"windows-", "cp"})
        if (encoding.starts_with(prefix))
            return "Windows-" + encoding.substr(prefix.size());
    return encoding;
}

std::string OfferQuestion(const TCandidate& c, const TKeyCandidates& keys)
{
    // The name alone: "Rijndael", not the list's "Rijndael (AES)".
    const std::string_view name = CipherDisplayName(*c.algorithm);
    std::string text = "This file opens with " + std::string(name.substr(0, name.find(" (")));
    if (c.key != &keys.front())
        text += " and the pass phrase's " + EncodingShown(c.key->encoding) + " bytes";
    return text + ".\rDo you want to decrypt it this way?";
}
