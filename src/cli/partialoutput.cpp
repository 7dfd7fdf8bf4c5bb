#include "cli/partialoutput.h"

#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "job/files_posix.h"

namespace {

const int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler removes. `armed` is set last, so the handler
// never sees a half-written description.
const char* watchedName = nullptr;
dev_t watchedDevice = 0;
ino_t watchedInode = 0;
volatile std::sig_atomic_t armed = 0;

// lstat: a symbolic link of that name is not the file that was written.
bool RemoveIfSame(const char* name, dev_t device, ino_t inode)
{
    struct stat st {};
    return ::lstat(name, &st) == 0 && st.st_dev == device && st.st_ino == inode && ::unlink(name) == 0;
}

// Only async-signal-safe calls: lstat, unlink, signal, raise.
extern "C" void RemoveAndRaise(int signal)
{
    if (armed)
        RemoveIfSame(watchedName, watchedDevice, watchedInode);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

TPartialOutput::TPartialOutput()
{
    sigemptyset(&interrupts_);
    for (int s : Interrupts)
        sigaddset(&interrupts_, s);
    ::sigprocmask(SIG_BLOCK, &interrupts_, &previousMask_);
    struct sigaction action {};
    action.sa_handler = RemoveAndRaise;
    action.sa_mask = interrupts_;
    for (std::size_t i = 0; i < std::size(Interrupts); ++i)
        ::sigaction(Interrupts[i], &action, &previous_[i]);
}

TPartialOutput::~TPartialOutput()
{
    Remove();
    // Handlers first: a signal still held back then takes its former course.
    for (std::size_t i = 0; i < std::size(Interrupts); ++i)
        ::sigaction(Interrupts[i], &previous_[i], nullptr);
    if (holding_)
        ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

void TPartialOutput::Watch(const TPosixFile* file)
{
    if (file && file->IsRegular()) {
        name_ = file->Name();
        watchedName = name_.c_str();
        watchedDevice = file->Device();
        watchedInode = file->Inode();
        armed = 1;
    }
    holding_ = false;
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

void TPartialOutput::Keep() { armed = 0; }

bool TPartialOutput::Remove()
{
    if (!armed)
        return false;
    // Disarmed only afterwards: an interrupt in between removes it itself.
    const bool removed = RemoveIfSame(watchedName, watchedDevice, watchedInode);
    armed = 0;
    return removed;
}
