// The commands that run a cipher: one file through the file run, many
// files, or a short text through the text encryption.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "cli/options.h"
#include "job/direction.h"
#include "job/filerun.h"
#include "job/identify.h"
#include "job/runcipher.h"

// A run of one file as the file commands start it: an OUTPUT already there
// is refused, naming the option that replaces it, unless `force`.
TFileRun StartFileRun(IFileSystem& files, const std::string& input, const std::string& output, bool force);
// The keys a run of `direction` tries: the pass phrase's, asked twice when
// encrypting; with -a auto when decrypting, its variants too (see
// ReadKeyCandidates).
TKeyCandidates ReadRunKeys(const TOptions& o, TFileJobDirection direction);

// The cipher and key a file run uses (see ChooseRunCipher, asked for as
// the options say), a refusal raised as ENoiseRefused or EFileError worded
// by RefusalText.
TRunCipher ChooseCipher(const TOptions& o, TFileJobDirection direction, TFileRun& run, const TKeyCandidates& keys,
                        const std::string& inputName);
// A refusal of ChooseRunCipher or DecryptTextRun raised as ENoiseRefused
// (refused as noise) or EFileError, worded by RefusalText.
[[noreturn]] void RaiseRefusal(const ECipherRefused& e, const std::string& inputName);
// "INPUT: -a auto: why; nothing written", or why the output was refused.
std::string RefusalText(ECipherRefused::TWhy why, const std::string& reason, const std::string& inputName);
// The warning for an output let through as noise, or unchecked.
void TellVerdict(TVerdict verdict, const std::string& outputName);

// The exit status of a decryption refused because its output looks like
// noise: the pass phrase or the algorithm is most likely wrong.
inline constexpr int NoiseStatus = 3;
class ENoiseRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exit status of a run whose output is in place but may not be on the
// disk yet (EFileNotDurable): neither a failure nor a plain success.
inline constexpr int NotDurableStatus = 4;

// INPUT to OUTPUT; '-' is standard input or output. Without OUTPUT, INPUT
// to INPUT.vlm, or INPUT.vlm to INPUT (see OutputName).
int RunFileCommand(const TOptions& o, TFileJobDirection direction);
// Each FILE (with -r, each regular file below a directory) to FILE.vlm, or
// FILE.vlm to FILE, on a pool of threads; a failing file does not stop the
// others. Exit status 1 when any failed for another reason than noise,
// else NoiseStatus when any was refused as noise, else NotDurableStatus
// when any output may not be on the disk yet.
int RunBatchCommand(const TOptions& o, TFileJobDirection direction);
// export-age, export-age-files: as decrypt and decrypt-files, into age
// files (see RunAgeExport) under the pass phrase ReadAgePassphrase reads.
int RunAgeCommand(const TOptions& o, TFileJobDirection direction);
int RunAgeBatchCommand(const TOptions& o, TFileJobDirection direction);
// Raises EFileError naming the command where this build has no age files.
void CheckAgeAvailable(const TOptions& o);
// The age file's pass phrase from its options, or asked twice on the
// terminal; as age takes it, its UTF-8 bytes, never empty.
TSecret ReadAgePassphrase(const TOptions& o);
// Each FILE's start decrypted with every algorithm and key candidate; the
// plausible candidates listed. Exit status 0 when each file has exactly one.
int RunIdentifyCommand(const TOptions& o, TFileJobDirection direction);
// The candidates of --candidates and --pattern tried on each FILE's start;
// those that give data in every FILE printed, with the command that
// decrypts with them. Exit status 0 when exactly one does.
int RunRecoverCommand(const TOptions& o, TFileJobDirection direction);
// Standard input to standard output: bytes to one Base64 line, or back.
int RunTextCommand(const TOptions& o, TFileJobDirection direction);
