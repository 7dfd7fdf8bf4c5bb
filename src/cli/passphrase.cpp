#include "cli/passphrase.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "cipher/wipe.h"
#include "cli/secrettext.h"
#include "cli/usage.h"
#include "job/cipherpass.h"

namespace {

std::string Reason(int error) { return std::system_category().message(error); }

// Bytes up to the first LF (a CR before it goes too) or the end. Read one
// byte at a time so that nothing after the line is taken from a shared pipe.
// False when the input ended before any line end.
bool ReadLine(int fd, std::string& line, const std::string& name)
{
    line.clear();
    line.reserve(256); // room for most pass phrases, so that none is copied
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EUsage(name + ": " + Reason(errno));
        if (n == 0)
            return false;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        AppendSecret(line, &c, 1);
    }
}

// The terminal's state while echo is off, restored by the signal handler too.
int ttyFd = -1;
termios savedMode{};
const int restoredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreAndRaise(int signal)
{
    ::tcsetattr(ttyFd, TCSAFLUSH, &savedMode);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class TEchoOff {
public:
    explicit TEchoOff(int fd)
    {
        if (::tcgetattr(fd, &savedMode) != 0)
            throw EUsage("/dev/tty: " + Reason(errno));
        ttyFd = fd;
        struct sigaction action {};
        action.sa_handler = RestoreAndRaise;
        for (std::size_t i = 0; i < std::size(restoredSignals); ++i)
            ::sigaction(restoredSignals[i], &action, &previous_[i]);
        termios quiet = savedMode;
        quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        ::tcsetattr(ttyFd, TCSAFLUSH, &savedMode);
        for (std::size_t i = 0; i < std::size(restoredSignals); ++i)
            ::sigaction(restoredSignals[i], &previous_[i], nullptr);
        ttyFd = -1;
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    struct sigaction previous_[std::size(restoredSignals)]{};
};

struct TDescriptor {
    explicit TDescriptor(int fd) : fd(fd) {}
    ~TDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int fd;
};

void Say(int fd, const std::string& text)
{
    // A prompt that cannot be shown does not stop the reading.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), text.size());
}

std::string AskTerminal(bool confirm)
{
    const TDescriptor tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (tty.fd < 0)
        throw EUsage("no pass phrase given and no terminal to ask for it; use --passphrase-file, "
                     "--passphrase-fd or --passphrase-env");
    const TEchoOff echoOff(tty.fd);
    std::string first, second;
    TWipeOnExit wipeSecond{second};
    auto ask = [&](const char* prompt, std::string& answer) {
        Say(tty.fd, prompt);
        const bool complete = ReadLine(tty.fd, answer, "/dev/tty");
        Say(tty.fd, "\n");
        if (!complete)
            throw std::runtime_error("no pass phrase entered");
    };
    try {
        ask("Pass phrase: ", first);
        if (confirm) {
            ask("Repeat pass phrase: ", second);
            if (first != second)
                throw std::runtime_error("the pass phrases differ");
        }
    } catch (...) {
        SecureZero(first.data(), first.size());
        throw;
    }
    return first;
}

// The first line of a file or descriptor; a last line without its line end
// counts, a source with no bytes at all holds no pass phrase.
std::string ReadFirstLine(int fd, const std::string& name)
{
    std::string line;
    if (!ReadLine(fd, line, name) && line.empty())
        throw EUsage(name + ": empty, no pass phrase in it");
    return line;
}

} // namespace

std::string ReadPassphrase(const TPassphraseSource& source, bool confirm)
{
    switch (source.kind) {
    case TPassphraseSource::TKind::Terminal: return AskTerminal(confirm);
    case TPassphraseSource::TKind::Environment: {
        const char* value = std::getenv(source.value.c_str());
        if (!value)
            throw EUsage("environment variable " + source.value + " is not set");
        return value;
    }
    case TPassphraseSource::TKind::File: {
        const TDescriptor file{::open(source.value.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
        if (file.fd < 0)
            throw EUsage(source.value + ": " + Reason(errno));
        return ReadFirstLine(file.fd, source.value);
    }
    case TPassphraseSource::TKind::Descriptor:
        return ReadFirstLine(std::stoi(source.value), "descriptor " + source.value);
    }
    throw std::logic_error("unknown pass phrase source");
}
