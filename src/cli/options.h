// The command line of vellumor-cli: the command, its options and operands.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cli/passphrase.h"
#include "job/age.h"
#include "job/direction.h"
#include "job/runcipher.h"

struct TOptionRow;

struct TOptions {
    // The command as given ("encrypt", "help", ...): the first operand;
    // empty where there is none.
    std::string command;
    bool help = false;    // the command's help instead of its run
    bool version = false; // the version instead of any command
    // nullptr: -a auto, the one that gives plausible data, or no -a
    const TVLM_cipherclass* algorithm = nullptr;
    bool algorithmGiven = false;
    TPassphraseSource passphrase;
    bool passphraseGiven = false;
    bool force = false;
    bool quiet = false;
    // decrypt, decrypt-files and decrypt-text only
    bool acceptNoise = false;
    bool strict = false;
    // encrypt-files and decrypt-files only (and removeInput export-age too)
    bool recursive = false;
    bool followLinks = false;
    bool removeInput = false;
    bool skipExisting = false;
    // encrypt-files, decrypt-files and identify only
    bool json = false;
    unsigned jobs = 0; // 0: as many as there are processors to run on
    // encrypt, decrypt, encrypt-files and decrypt-files only
    unsigned threads = 0; // 0: as many as there are processors to run on
    std::string suffix = ".vlm";
    // recover only
    std::vector<std::string> candidateLists, patternFiles;
    bool countOnly = false;
    std::uint64_t skip = 0;
    // export-age and export-age-files only: the age file's pass phrase and
    // scrypt's work factor
    TPassphraseSource agePassphrase{.optionPrefix = "age-"};
    bool agePassphraseGiven = false;
    unsigned workFactor = AgeWorkFactor;
    // The options given, in order, so that a command can refuse those it does not take.
    std::vector<const TOptionRow*> given;
    // The first option given after an operand, if any.
    const TOptionRow* optionAfterOperand = nullptr;
    std::vector<std::string> operands;
};

// The sets of options a command may take (see TCommandRow): every command
// that runs a cipher takes the common ones.
enum TOptionGroup : unsigned {
    CommonOptions = 1,
    BatchOptions = 2,
    DecryptOptions = 4,
    FileOptions = 8,
    ReportOptions = 16, // what tells of many files
    RecoverOptions = 32,
    RemoveOptions = 64,
    AgeOptions = 128
};

// One option: its names, its value, the commands that take it, where it goes
// and its line in --help.
struct TOptionRow {
    const char* name;  // without the leading "--"
    char shortName;    // 0: none
    const char* value; // what --help calls its value; nullptr: it takes none
    TOptionGroup group;
    // Stores the option in TOptions (value is nullptr for one without), or
    // raises EUsage for a value it cannot take.
    void (*apply)(TOptions& o, const char* value);
    // Its description in --help, a line of text for each line there;
    // nullptr: the algorithm names, from the registry.
    const char* help;
};

// In the order of --help, which is also the order of the candidates an
// ambiguous prefix lists.
std::span<const TOptionRow> OptionRows();

// The algorithm -a names (DefaultAlgorithm without -a); raises EUsage for
// -a auto.
const TVLM_cipherclass& FixedAlgorithm(const TOptions& o);
// What a file command asks for: encrypting, FixedAlgorithm; decrypting,
// the algorithm -a names, or none (-a auto, also without -a).
TCipherRequest CipherRequest(const TOptions& o, TFileJobDirection direction);

// "-r" for an option with a short name, "--suffix" otherwise, as messages name it.
std::string OptionName(const TOptionRow& row);

// argv[0] is the program; options may stand anywhere among the operands,
// before the command too. Raises EUsage for a command line that cannot be
// taken.
TOptions ParseOptions(int argc, char** argv);

// "; did you mean 'encrypt'?", or "'encrypt' or 'decrypt'" where several are
// as near, for a name mistyped by up to two edits (no more than a third of
// it); empty where none of `names` is that near. `prefix` goes before each
// name shown ("--" for options).
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& names, const std::string& prefix);
