// The commands that run a cipher: one file through the file run, many
// files, or a short text through the text encryption.
#pragma once

#include <string>

#include "cli/options.h"
#include "job/direction.h"
#include "job/filerun.h"

// A run of one file as the file commands start it: an OUTPUT already there
// is refused, naming the option that replaces it, unless `force`.
TFileRun StartFileRun(IFileSystem& files, const std::string& input, const std::string& output, bool force);
// INPUT to OUTPUT; '-' is standard input or output.
int RunFileCommand(const TOptions& o, TFileJobDirection direction);
// Each FILE (with -r, each regular file below a directory) to FILE.vlm, or
// FILE.vlm to FILE, on a pool of threads; a failing file does not stop the
// others. Exit status 1 when any failed.
int RunBatchCommand(const TOptions& o, TFileJobDirection direction);
// Standard input to standard output: bytes to one Base64 line, or back.
int RunTextCommand(const TOptions& o, TFileJobDirection direction);
