/*
 * Gets a pass phrase on POSIX systems from the controlling terminal, a file, an open descriptor or
 * an environment variable. The first three go through one read function made over a descriptor,
 * which the shared line reader calls until it has a line. The terminal path also keeps the saved
 * mode and descriptor in file-level variables, because the interrupt handler must reach them, so
 * one terminal may be open at a time.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "cipher/wipe.h"
#include "platform/interrupts.h"
#include "platform/passphrase.h"

namespace {

std::string Reason(int error) { return std::system_category().message(error); }

// The terminal's state while echo is off, put back by an interrupt too.
int ttyFd = -1;
termios savedMode{};

// Runs from the signal handler too, where tcsetattr is allowed.
void RestoreEcho(std::intptr_t) { ::tcsetattr(ttyFd, TCSAFLUSH, &savedMode); }

class TEchoOff {
public:
    explicit TEchoOff(int fd)
    {
        // The mode is saved before the restore step is registered, so an interrupt cannot put back
        // an unfilled one.
        if (::tcgetattr(fd, &savedMode) != 0)
            throw EBadRequest("/dev/tty: " + Reason(errno));
        ttyFd = fd;
        watch_ = vlm::platform::WatchRestore(RestoreEcho, 0);
        termios quiet = savedMode;
        // ECHONL goes too, since it would echo the line end even with ECHO off. Line editing is
        // left as it was.
        quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        ::tcsetattr(ttyFd, TCSAFLUSH, &savedMode);
        // Still registered while the mode is put back, and ttyFd is reset only afterwards, so an
        // interrupt in between finds a valid descriptor.
        vlm::platform::UnwatchRestore(watch_);
        ttyFd = -1;
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    // An interrupt at the prompt ends the run, whatever else is under way.
    TInterruptScope interrupts_{TInterruptMode::End};
    int watch_ = -1;
};

struct TDescriptor {
    explicit TDescriptor(int descriptor) : fd(descriptor) {}
    ~TDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int fd;
};

// Interrupted reads are taken up again; a failing one raises.
TReadSome FromDescriptor(int fd, const std::string& name)
{
    // Keeps its own copy of the name but only borrows the descriptor, which must stay open as long
    // as this function is used.
    return [fd, name](char* buffer, std::size_t count) -> std::size_t {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, count);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw EBadRequest(name + ": " + Reason(errno));
        }
    };
}

int OpenTty()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw ENoTerminal("terminal");
    return fd;
}

class TTty final : public ITerminal {
public:
    TTty() : tty_(OpenTty()), echoOff_(tty_.fd), read_(FromDescriptor(tty_.fd, Name())) {}

    void Say(const std::string& text) override
    {
        [[maybe_unused]] const ssize_t ignored = ::write(tty_.fd, text.data(), text.size());
    }
    std::size_t Read(char* buffer, std::size_t count) override { return read_(buffer, count); }
    std::string Name() const override { return "/dev/tty"; }

private:
    // Declared before echoOff_, so destroyed after it: echo is restored while the descriptor is
    // still open.
    TDescriptor tty_;
    TEchoOff echoOff_;
    TReadSome read_;
};

} // namespace

std::unique_ptr<ITerminal> OpenTerminal() { return std::make_unique<TTty>(); }

TSecret ReadPassphraseFile(const std::string& name)
{
    const TDescriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        throw EBadRequest(name + ": " + Reason(errno));
    // Only a regular file has no other reader: a FIFO, a device or
    // /dev/stdin is read a byte at a time like a descriptor.
    struct stat st {};
    // If fstat fails, the source counts as not regular and is read a byte at a time.
    const bool regular = ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode);
    return ReadFirstLine(FromDescriptor(file.fd, name), name, regular);
}

bool ReadableByOthers(const std::string& name)
{
    struct stat st {};
    // Mode 0640 gives 0040 under this mask, so true; 0600 gives 0, so false, as does a failing
    // stat.
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

bool DescriptorOpen(const std::string& number) { return ::fcntl(std::stoi(number), F_GETFD) != -1; }

TSecret ReadPassphraseDescriptor(const std::string& number)
{
    const std::string name = "descriptor " + number;
    // The descriptor is left open, and what follows the line stays unread in it.
    return ReadFirstLine(FromDescriptor(std::stoi(number), name), name, false);
}

// Every copy: the block that /proc/PID/environ and a core show.
TSecret TakeFromEnvironment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        throw EBadRequest("environment variable " + name + " is not set");
    TSecret passphrase(value, std::strlen(value));
    // Goes on after a match, as a name can occur twice. The '=' test keeps PASS from matching
    // PASSWORD=x. Wiping comes before unsetenv, which drops the entry without clearing its bytes.
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') {
            char* bytes = *entry + name.size() + 1;
            SecureZero(bytes, std::strlen(bytes));
        }
    ::unsetenv(name.c_str());
    return passphrase;
}
