// An output file this run created or truncated, removed again when the run
// does not complete, so that no partial result is taken for a real one.
#pragma once

#include <csignal>
#include <string>

#include <sys/types.h>

class TPosixFile;

class TPartialOutput final {
public:
    // From here to destruction SIGINT, SIGTERM and SIGHUP remove the watched
    // file, then end the process by the same signal (status 128 + signal).
    // They are held back until Watch, so that none comes between the
    // creation of the file and its watch.
    TPartialOutput();
    // Removes the watched file unless kept.
    ~TPartialOutput();

    TPartialOutput(const TPartialOutput&) = delete;
    TPartialOutput& operator=(const TPartialOutput&) = delete;

    // Watches `file`, opened under its Name(), when it is a regular file;
    // null watches nothing. Lets the held-back signals through.
    void Watch(const TPosixFile* file);
    // The run completed: the file stays.
    void Keep();
    // Removes the watched file when its name still designates it (same
    // device and inode); true when it did.
    bool Remove();

private:
    std::string name_;
    struct sigaction previous_[3]{};
    sigset_t interrupts_{}, previousMask_{};
    bool holding_ = true;
};
