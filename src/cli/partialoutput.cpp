#include "cli/partialoutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the signal handler removes. `armed` is set last, so the handler
// never sees a half-written description.
int watchedDirectory = -1;
const char* watchedName = nullptr;
dev_t watchedDevice = 0;
ino_t watchedInode = 0;
volatile std::sig_atomic_t armed = 0;

// AT_SYMLINK_NOFOLLOW: only the file that was written, never what a link
// put in its place leads to.
bool RemoveIfSame(int directory, const char* name, dev_t device, ino_t inode)
{
    struct stat st {};
    return ::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device && st.st_ino == inode &&
           ::unlinkat(directory, name, 0) == 0;
}

// Only async-signal-safe calls: fstatat, unlinkat, signal, raise.
extern "C" void RemoveAndRaise(int signal)
{
    if (armed)
        RemoveIfSame(watchedDirectory, watchedName, watchedDevice, watchedInode);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

TPartialOutput::TPartialOutput()
{
    // Held back until Watch; and while the handler runs, the others too.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int s : TInterruptHandlers::Signals)
        sigaddset(&interrupts, s);
    ::sigprocmask(SIG_BLOCK, &interrupts, &previousMask_);
    handlers_.emplace(RemoveAndRaise, 0, &interrupts);
}

TPartialOutput::~TPartialOutput()
{
    Remove();
    // Handlers first: a signal still held back then takes its former course.
    handlers_.reset();
    if (holding_)
        ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    if (directory_ >= 0)
        ::close(directory_);
}

void TPartialOutput::Watch(const TCliFile* file)
{
    if (file && file->TemporaryName()) {
        // A descriptor of its own: the file's goes when the file does.
        directory_ = ::fcntl(file->TemporaryDirectory(), F_DUPFD_CLOEXEC, 0);
        if (directory_ >= 0) {
            name_ = file->TemporaryName();
            watchedDirectory = directory_;
            watchedName = name_.c_str();
            watchedDevice = file->Device();
            watchedInode = file->Inode();
            armed = 1;
        }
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
    const bool removed = RemoveIfSame(watchedDirectory, watchedName, watchedDevice, watchedInode);
    armed = 0;
    return removed;
}
