// The cipher and key a file run goes ahead with: the one algorithm asked
// for, or when decrypting the one candidate whose output is data on strong
// evidence; decided on the file's start, before anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "cipher/cipher.h"
#include "job/direction.h"
#include "job/filerun.h"
#include "job/identify.h"
#include "platform/files.h"

// What the user asked for: an algorithm, or none to choose one when
// decrypting; `strict` refuses a decryption that looks like noise.
struct TCipherRequest {
    const TVLM_cipherclass* algorithm = nullptr;
    bool strict = false;
};

struct TRunCipher {
    std::unique_ptr<TVLM_cipher> cipher;
    const TPassphraseKey* key = nullptr;
    TJudgement judgement; // decrypting only
    std::string chosen;   // the candidate chosen when none was asked for, as Described names it
};

// No cipher to go ahead with: no single candidate to choose (`Reason` says
// why, as NoSingleCandidate does), or, strict, an output that looks like noise.
class ECipherRefused : public EFileError {
public:
    enum class TWhy { NoSingleCandidate, Noise };
    ECipherRefused(TWhy why, const std::string& reason) : EFileError(reason), Why(why) {}
    const TWhy Why;
};

// Encrypting: the algorithm asked for (one must be) with the first key,
// the input not read yet (it may be a pipe that has nothing yet).
// Decrypting, the output's start is judged first; without an algorithm the
// candidate ChooseCandidate takes is used. Raises ECipherRefused as it says.
TRunCipher ChooseRunCipher(const TCipherRequest& request, TFileJobDirection direction, TFileRun& run,
                           const TKeyCandidates& keys);

// "twofish", or "twofish, pass phrase in windows-1252" for a key from bytes
// other than those given (the first of `keys`).
std::string CandidateName(const TCandidate& c, const TKeyCandidates& keys);
// "twofish (JPEG image data)"
std::string Described(const TCandidate& c, const TKeyCandidates& keys);
// Why a candidate's data is doubtful, after it; nothing where the evidence is strong.
std::string Weakness(const TJudgement& j);
// Why no candidate could be taken.
std::string NoSingleCandidate(const TChoice& choice, std::span<const TCandidate> candidates,
                              const TKeyCandidates& keys);
