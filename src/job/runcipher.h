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

// The algorithm a file gets when none is named: of those the registry
// has, one of the fastest, with a 128-bit key.
const TVLM_cipherclass& DefaultAlgorithm();

// What the user asked for: an algorithm, or none to choose one when
// decrypting. A decryption whose output looks like noise is refused unless
// `acceptNoise` (for data random by nature); `strict` refuses one too short
// to tell from noise as well.
struct TCipherRequest {
    const TVLM_cipherclass* algorithm = nullptr;
    bool acceptNoise = false;
    bool strict = false;
};

// How a decryption's output was let through: as data (an empty one too:
// it is empty under any key), as noise accepted, or unchecked, too short
// to tell.
enum class TVerdict { Data, Noise, Unchecked };

struct TRunCipher {
    std::unique_ptr<TVLM_cipher> cipher;
    const TPassphraseKey* key = nullptr;
    TJudgement judgement; // decrypting only
    TVerdict verdict = TVerdict::Data;
    std::string chosen; // the candidate chosen when none was asked for, as Described names it
};

// No cipher to go ahead with: no single candidate to choose (the reason
// says why, as NoSingleCandidate does), no candidate at all as every one
// gives noise, an output that looks like noise, or, strict, one too short
// to tell.
class ECipherRefused : public EFileError {
public:
    enum class TWhy { NoSingleCandidate, AllNoise, Noise, CannotTell };
    ECipherRefused(TWhy why, const std::string& reason) : EFileError(reason), Why(why) {}
    const TWhy Why;
};
// Refused as noise: the pass phrase or the algorithm most likely wrong.
inline bool RefusedAsNoise(ECipherRefused::TWhy why)
{
    return why == ECipherRefused::TWhy::AllNoise || why == ECipherRefused::TWhy::Noise;
}

// The verdict on a decryption's judged start of `startSize` bytes, or
// ECipherRefused where the request refuses it.
TVerdict CheckJudgement(const TCipherRequest& request, const TJudgement& judgement, std::size_t startSize);

// Encrypting: the algorithm asked for (one must be) with the first key,
// the input not read yet (it may be a pipe that has nothing yet).
// Decrypting, the output's start is judged first (see CheckJudgement);
// without an algorithm the candidate ChooseCandidate takes is used, and
// for an empty input DefaultAlgorithm. Raises ECipherRefused as it says.
// `start` is the input's start when decrypting (see TFileRun::Start; of more,
// only the first PlausibilitySampleSize bytes are judged, as a file's),
// unused when encrypting.
TRunCipher ChooseRunCipher(const TCipherRequest& request, TFileJobDirection direction,
                           std::span<const std::uint8_t> start, const TKeyCandidates& keys);
// The same on a file run, whose input is not read when encrypting.
inline TRunCipher ChooseRunCipher(const TCipherRequest& request, TFileJobDirection direction, TFileRun& run,
                                  const TKeyCandidates& keys)
{
    return ChooseRunCipher(request, direction,
                           direction == TFileJobDirection::Decrypt ? run.Start() : std::span<const std::uint8_t>(),
                           keys);
}

// "twofish", or "twofish, pass phrase in windows-1252" for a key from bytes
// other than those given (the first of `keys`).
std::string CandidateName(const TCandidate& c, const TKeyCandidates& keys);
// That encoding ("windows-1252"), or nothing for the bytes as given.
std::string CandidateEncoding(const TCandidate& c, const TKeyCandidates& keys);
// "twofish (JPEG image data)"
std::string Described(const TCandidate& c, const TKeyCandidates& keys);
// Why a candidate's data is doubtful, after it; nothing where the evidence is strong.
std::string Weakness(const TJudgement& j);
// Why no candidate could be taken.
std::string NoSingleCandidate(const TChoice& choice, std::span<const TCandidate> candidates,
                              const TKeyCandidates& keys);

// An encrypted file is often the only copy: decrypting, its removal waits
// for a decryption that is data on strong evidence, not the noise of a
// mistyped pass phrase, nor noise that looks like data by chance (an empty
// one decrypts the same under any). `start` is the input's (see
// TFileRun::Start). Raises EFileError "INPUT: output written, input kept:
// why" where it is doubtful.
void CheckInputRemovable(TFileJobDirection direction, const TRunCipher& chosen, std::span<const std::uint8_t> start,
                         const std::string& input);
