// vellumor-cli: the file job and the text encryption for scripts and servers.
#pragma once

#include <span>
#include <string>

#include "cli/options.h"
#include "job/filejob.h"

// Runs one command line (argv[0] is the program) and returns the exit status;
// messages go to standard error, results to standard output.
int RunCli(int argc, char** argv);

// A command's options: the TOptionGroup values it takes, or none for one that
// takes every option and uses none (help).
inline constexpr unsigned IgnoresOptions = 0;

// One command: its name, what runs it, the options it takes and its lines in
// --help.
struct TCommandRow {
    const char* name;
    TFileJobDirection direction;
    int (*run)(const TOptions& o, TFileJobDirection direction);
    unsigned options; // TOptionGroup values, or IgnoresOptions
    // What --help shows after the name: the options and operands it takes.
    const char* synopsis;
    const char* summary; // --help's note beside the synopsis, or ""
};

// In the order of --help.
std::span<const TCommandRow> CommandRows();

// The commands that take the options of group, as messages name them:
// "encrypt-files and decrypt-files".
std::string CommandsTaking(TOptionGroup group);

// The --help text: the commands and options from their rows, the algorithm
// names from the registry.
std::string Usage();
// One command's help (COMMAND --help, help COMMAND): its usage line and the
// options it takes.
std::string CommandHelp(const TCommandRow& c);
