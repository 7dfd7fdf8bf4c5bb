#include "cli/partialoutput.h"

#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};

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
    sigemptyset(&interrupts_);
    for (int s : Interrupts)
        sigaddset(&interrupts_, s);
    ::sigprocmask(SIG_BLOCK, &interrupts_, &previousMask_);
    struct sigaction action {};
    action.sa_handler = RemoveAndRaise;
    action.sa_mask = interrupts_;
    for (std::size_t i = 0; i < std::size(Interrupts); ++i) {
        // An ignored signal (nohup, or a shell's background job) is left
        // ignored: the caller asked for the run to survive it.
        ::sigaction(Interrupts[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN) {
            ::sigaction(Interrupts[i], &action, nullptr);
            installed_[i] = true;
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

TPartialOutput::~TPartialOutput()
{
    Remove();
    // Handlers first: a signal still held back then takes its former course.
    for (std::size_t i = 0; i < std::size(Interrupts); ++i)
        if (installed_[i])
            ::sigaction(Interrupts[i], &previous_[i], nullptr);
    ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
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
