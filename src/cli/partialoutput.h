// The temporary file an output is written to before it replaces OUTPUT,
// removed again when the run does not complete (a signal included), so that
// nothing of a failed run is left behind.
#pragma once

#include <string>

#ifndef _WIN32
#include <csignal>
#include <optional>

#include "cli/interrupts_posix.h"
#endif

#include "cli/platform.h"

class TPartialOutput final {
public:
    // From here to destruction SIGINT, SIGTERM and SIGHUP remove the watched
    // file, then end the process by the same signal (status 128 + signal);
    // a signal the caller set to be ignored (nohup) stays ignored. They are
    // held back until Watch, so that none comes between the creation of the
    // file and its watch. SIGXFSZ is ignored meanwhile, so that a write past
    // the file size limit fails (EFBIG) and the run ends as a failure.
    // On Windows, Ctrl+C, Ctrl+Break and closing the console remove the
    // watched file, then end the process with status 130, as SIGINT would.
    TPartialOutput();
    // Removes the watched file unless kept.
    ~TPartialOutput();

    TPartialOutput(const TPartialOutput&) = delete;
    TPartialOutput& operator=(const TPartialOutput&) = delete;

    // Watches the temporary file of `file`, if it has one; null watches
    // nothing. Lets the held-back signals through.
    void Watch(const TCliFile* file);
    // The run completed (or its output was committed): nothing to remove.
    void Keep();
    // Removes the watched file when its name still designates it (same
    // device and inode); true when it did.
    bool Remove();

private:
#ifdef _WIN32
    bool installed_ = false;
#else
    std::string name_;
    int directory_ = -1; // a copy of the file's directory descriptor
    std::optional<TInterruptHandlers> handlers_;
    sigset_t previousMask_{};
    bool holding_ = true;
#endif
};
