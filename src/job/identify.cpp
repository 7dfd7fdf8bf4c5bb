#include "job/identify.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cipher/registry.h"
#include "cipher/wipe.h"

TJudgement JudgeDecryption(std::span<const std::uint8_t> encryptedStart, TVLM_cipher& cipher, const TPassphraseKey& key)
{
    // Declared before the buffer, so it runs last; being a destructor, it also wipes the cipher
    // when keying or decrypting raises.
    struct TWipe {
        TVLM_cipher& cipher;
        ~TWipe() { cipher.Wipe(); }
    } wipe{cipher};
    std::vector<std::uint8_t> plain(encryptedStart.begin(), encryptedStart.end());
    // Declared after plain, so the bytes are erased before the vector frees them.
    const TWipeOnExit wipePlain(plain);
    key.Key(cipher);
    // In the run's own chunks: the chain and the last-block rule then come
    // out exactly as they do there.
    for (std::size_t at = 0; at < plain.size(); at += TVLM_cipher::StreamChunkSize) {
        const std::size_t n = std::min<std::size_t>(TVLM_cipher::StreamChunkSize, plain.size() - at);
        cipher.DecryptBuffer(plain.data() + at, plain.data() + at, static_cast<std::uint32_t>(n));
    }
    return JudgeStart(plain);
}

std::vector<TCandidate> JudgeCandidates(std::span<const std::uint8_t> encryptedStart, const TKeyCandidates& keys,
                                        TAlgorithms algorithms)
{
    std::vector<TCandidate> candidates;
    for (const TVLM_cipherclass* algorithm : algorithms) {
        // One object serves all keys of an algorithm, as JudgeDecryption keys it anew each time.
        // The results point into keys, which must outlive them.
        const std::unique_ptr<TVLM_cipher> cipher = algorithm->Create();
        for (const TKeyCandidate& key : keys)
            candidates.push_back({algorithm, &key, JudgeDecryption(encryptedStart, *cipher, key.key)});
    }
    return candidates;
}

std::vector<TCandidate> PlausibleCandidates(std::span<const std::uint8_t> encryptedStart, const TKeyCandidates& keys,
                                            TAlgorithms algorithms)
{
    std::vector<TCandidate> candidates = JudgeCandidates(encryptedStart, keys, algorithms);
    std::erase_if(candidates, [](const TCandidate& c) { return c.judgement.plausibility != TPlausibility::Plausible; });
    return candidates;
}

TChoice ChooseCandidate(std::span<const TCandidate> candidates)
{
    using TOutcome = TChoice::TOutcome;
    TChoice choice;
    for (const TCandidate& c : candidates)
        if (c.judgement.plausibility == TPlausibility::Plausible)
            choice.plausible.push_back(&c);
    // The strong ones first; with iterators, as Clang 14 cannot build
    // libstdc++ 12's ranges::stable_partition.
    const auto isStrong = [](const TCandidate* c) { return c->judgement.strong; };
    std::stable_partition(choice.plausible.begin(), choice.plausible.end(), isStrong);
    const auto strong = std::count_if(choice.plausible.begin(), choice.plausible.end(), isStrong);
    if (strong == 1) {
        choice.outcome = TOutcome::Chosen;
        choice.chosen = choice.plausible.front();
        choice.plausible.clear();
    } else if (strong > 1) {
        choice.outcome = TOutcome::SeveralStrong;
    } else if (!choice.plausible.empty()) {
        choice.outcome = TOutcome::OnlyWeak;
    } else if (!candidates.empty() && candidates.front().judgement.plausibility == TPlausibility::CannotTell) {
        choice.outcome = TOutcome::TooShort;
    }
    return choice;
}
