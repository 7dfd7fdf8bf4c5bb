#include "cli/passphrase.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "cipher/wipe.h"
#include "cli/encoding.h"
#include "cli/secrettext.h"
#include "cli/usage.h"
#include "job/cipherpass.h"

namespace {

std::string Reason(int error) { return std::system_category().message(error); }

// The longest pass phrase taken: a first line longer than this is refused,
// so that an endless source such as /dev/zero ends.
constexpr std::size_t MaxPassphrase = 64 * 1024;

[[noreturn]] void TooLong(const std::string& name)
{
    throw EUsage(name + ": first line longer than 64 KiB, not a pass phrase");
}

// Bytes up to the first LF (a CR before it goes too) or the end; at most
// MaxPassphrase of them. `blocks` reads ahead, for regular files only: from a
// pipe, a descriptor or a terminal one byte at a time is read, so that
// nothing after the line is taken from whoever shares it. False when the
// input ended before any line end. The line is wiped when this throws.
bool ReadLine(int fd, std::string& line, const std::string& name, bool blocks)
{
    SecureZero(line.data(), line.size());
    line.clear();
    line.reserve(256); // room for most pass phrases, so that none is copied
    SecureArray<char, 4096> buffer;
    const std::size_t want = blocks ? buffer.size() : 1;
    bool complete = false;
    try {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EUsage(name + ": " + Reason(errno));
            if (n == 0)
                break;
            const auto* end = static_cast<const char*>(std::memchr(buffer.data(), '\n', static_cast<std::size_t>(n)));
            const std::size_t take = end ? static_cast<std::size_t>(end - buffer.data()) : static_cast<std::size_t>(n);
            // One byte over the cap may be the CR of a CRLF.
            if (line.size() + take > MaxPassphrase + 1)
                TooLong(name);
            AppendSecret(line, buffer.data(), take);
            if (end) {
                complete = true;
                break;
            }
        }
        if (complete && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > MaxPassphrase)
            TooLong(name);
    } catch (...) {
        SecureZero(line.data(), line.size());
        throw;
    }
    return complete;
}

[[noreturn]] void RefuseEmpty(const std::string& source)
{
    throw EUsage(source + ": empty pass phrase refused (use --allow-empty-passphrase to accept it)");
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
        // A signal the caller ignores (nohup) stays ignored.
        for (std::size_t i = 0; i < std::size(restoredSignals); ++i)
            if (::sigaction(restoredSignals[i], nullptr, &previous_[i]) == 0 && previous_[i].sa_handler != SIG_IGN)
                ::sigaction(restoredSignals[i], &action, nullptr);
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

std::string AskTerminal(bool confirm, bool allowEmpty)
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
        const bool complete = ReadLine(tty.fd, answer, "/dev/tty", false);
        Say(tty.fd, "\n");
        if (!complete)
            throw std::runtime_error("no pass phrase entered");
    };
    try {
        ask("Pass phrase: ", first);
        // Refused at once, not after it was typed twice.
        if (first.empty() && !allowEmpty)
            RefuseEmpty("terminal");
        if (confirm) {
            ask("Repeat pass phrase: ", second);
            if (first != second)
                throw std::runtime_error("the pass phrases differ");
        }
    } catch (...) {
        SecureZero(first.data(), first.size());
        WipeStackBelow();
        throw;
    }
    WipeStackBelow();
    return first;
}

// The first line of a file or descriptor; a last line without its line end
// counts, a source with no bytes at all holds no pass phrase.
std::string ReadFirstLine(int fd, const std::string& name, bool blocks)
{
    std::string line;
    if (!ReadLine(fd, line, name, blocks) && line.empty())
        throw EUsage(name + ": empty, no pass phrase in it");
    return line;
}

// The variable's value, then every copy of it in the environment (the block
// that /proc/PID/environ and a core show) overwritten and the name removed,
// so that neither a long run nor a program it starts still holds it.
std::string TakeFromEnvironment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        throw EUsage("environment variable " + name + " is not set");
    const std::size_t n = std::strlen(value);
    std::string passphrase;
    passphrase.reserve(n);
    passphrase.append(value, n);
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') {
            char* bytes = *entry + name.size() + 1;
            SecureZero(bytes, std::strlen(bytes));
        }
    ::unsetenv(name.c_str());
    return passphrase;
}

} // namespace

std::string ReadPassphrase(const TPassphraseSource& source, bool confirm)
{
    using TKind = TPassphraseSource::TKind;
    // Each way returns its string itself, so that no moved-from copy is left.
    const auto read = [&source]() -> std::string {
        switch (source.kind) {
        case TKind::Environment: return TakeFromEnvironment(source.value);
        case TKind::File: {
            const TDescriptor file{::open(source.value.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
            if (file.fd < 0)
                throw EUsage(source.value + ": " + Reason(errno));
            // Only a regular file has no other reader: a FIFO, a device or
            // /dev/stdin is read a byte at a time like a descriptor.
            struct stat st {};
            const bool regular = ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode);
            return ReadFirstLine(file.fd, source.value, regular);
        }
        case TKind::Descriptor: return ReadFirstLine(std::stoi(source.value), "descriptor " + source.value, false);
        case TKind::Terminal: break;
        }
        throw std::logic_error("unknown pass phrase source");
    };
    std::string passphrase = source.kind == TKind::Terminal ? AskTerminal(confirm, source.allowEmpty) : read();
    WipeStackBelow(); // what the reading left there
    if (passphrase.empty() && !source.allowEmpty)
        RefuseEmpty(source.kind == TKind::Environment ? "environment variable " + source.value
                    : source.kind == TKind::File      ? source.value
                                                      : "descriptor " + source.value);
    if (!source.encoding.empty())
        EncodePassphrase(passphrase, source.encoding);
    WipeStackBelow();
    return passphrase;
}
