// Which algorithm and which key make plausible data of an encrypted file:
// each candidate decrypts the file's start and is judged on what it gives.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/registry.h"
#include "job/key.h"
#include "job/plausibility.h"

// Decrypts the first bytes of an encrypted file (as TFileRun::Start gives
// them) exactly as a run of the whole file would, and judges what that
// gives. The cipher is keyed from `key` and wiped afterwards, and the
// decrypted bytes are wiped once judged.
TJudgement JudgeDecryption(std::span<const std::uint8_t> encryptedStart, TVLM_cipher& cipher,
                           const TPassphraseKey& key);

// A key to try, and the name of the pass phrase bytes it was made from
// (empty: the bytes as given).
struct TKeyCandidate {
    TKeyCandidate(std::string encodingName, std::string_view passphrase)
        : encoding(std::move(encodingName)), key(passphrase)
    {
    }
    std::string encoding;
    TPassphraseKey key;
};
// A deque, so that the keys never move.
using TKeyCandidates = std::deque<TKeyCandidate>;

struct TCandidate {
    const TVLM_cipherclass* algorithm;
    const TKeyCandidate* key;
    TJudgement judgement;
};

// The algorithms given (by default the registry's, in its order) with every
// key (in their order), judged; all of them, so that the caller can say
// what it tried.
using TAlgorithms = std::span<const TVLM_cipherclass* const>;
std::vector<TCandidate> JudgeCandidates(std::span<const std::uint8_t> encryptedStart, const TKeyCandidates& keys,
                                        TAlgorithms algorithms = CipherClasses());

// The plausible ones among them.
std::vector<TCandidate> PlausibleCandidates(std::span<const std::uint8_t> encryptedStart, const TKeyCandidates& keys,
                                            TAlgorithms algorithms = CipherClasses());

// The one candidate a decryption may go ahead with: the single one whose
// evidence is strong. Where there is none, why: the start is too short to
// tell, no candidate is plausible, only weak ones are, or several are strong.
struct TChoice {
    enum class TOutcome { Chosen, TooShort, NoCandidate, OnlyWeak, SeveralStrong };
    TOutcome outcome = TOutcome::NoCandidate;
    const TCandidate* chosen = nullptr;
    // The plausible candidates, strong ones first, where none is chosen.
    std::vector<const TCandidate*> plausible;
};
TChoice ChooseCandidate(std::span<const TCandidate> candidates);
