// The command line of vellumor-cli: the command, its options and operands.
#pragma once

#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cli/passphrase.h"

struct TOptions {
    // The command as given: "encrypt", "--help", ...
    std::string command;
    const TVLM_cipherclass* algorithm = nullptr;
    TPassphraseSource passphrase;
    bool passphraseGiven = false;
    bool force = false;
    bool quiet = false;
    // encrypt-files and decrypt-files only
    bool recursive = false;
    bool followLinks = false;
    bool removeInput = false;
    unsigned jobs = 0; // 0: as many as there are processors to run on
    std::string suffix = ".vlm";
    std::string batchOption; // the first of these given, which the other commands refuse
    std::vector<std::string> operands;
};

// argv[0] is the command; options may stand anywhere among the operands.
// Raises EUsage for a command line that cannot be taken.
TOptions ParseOptions(int argc, char** argv);

// The --help text, its algorithm list taken from the registry.
std::string Usage();
