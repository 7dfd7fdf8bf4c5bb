// Runs the command-line tool as a user would: a separate process in a session
// of its own (so without a controlling terminal), with piped standard streams.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vlm::test {

struct Invocation {
    explicit Invocation(std::vector<std::string> a) : args(std::move(a)) {}
    std::vector<std::string> args;
    std::string in;                                       // piped to standard input
    std::vector<std::pair<std::string, std::string>> env; // added to the environment
    std::string stdinPath;                                // else standard input comes from this file
    std::string stdoutPath;                               // else standard output goes to this file...
    bool appendStdout = false;                            // ...opened for appending
    std::string fd3;                                      // piped to descriptor 3 when not empty
    rlim_t fileSizeLimit = RLIM_INFINITY;                 // writes beyond it fail with EFBIG
    rlim_t addressSpaceLimit = RLIM_INFINITY;             // mappings beyond it fail (threads' stacks too)
    rlim_t openFilesLimit = RLIM_INFINITY;                // opens beyond it fail with EMFILE
};

struct Outcome {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
    bool echo = true; // RunOnTerminal: the terminal echoes input at the end
};

[[noreturn]] inline void ExecCli(const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(VELLUMOR_CLI)};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VELLUMOR_CLI, argv.data());
    ::_exit(127);
}

// A wait status as a shell shows it: the exit status, or 128 + signal.
inline int ShellStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

inline int ExitStatus(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        ;
    return ShellStatus(status);
}

inline Outcome RunCli(const Invocation& call)
{
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2], three[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) || ::pipe2(three, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int stdinFd = in[0], stdoutFd = out[1];
        if (!call.stdinPath.empty())
            stdinFd = ::open(call.stdinPath.c_str(), O_RDONLY);
        if (!call.stdoutPath.empty())
            stdoutFd =
                ::open(call.stdoutPath.c_str(), O_WRONLY | O_CREAT | (call.appendStdout ? O_APPEND : O_TRUNC), 0644);
        ::dup2(stdinFd, 0);
        ::dup2(stdoutFd, 1);
        ::dup2(err[1], 2);
        if (!call.fd3.empty())
            ::dup2(three[0], 3);
        for (const auto& [name, value] : call.env)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (call.fileSizeLimit != RLIM_INFINITY) {
            // SIGXFSZ as a shell leaves it: whether the tool dies of it or
            // turns it into an error (EFBIG) is the tool's own business.
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{call.fileSizeLimit, call.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (call.addressSpaceLimit != RLIM_INFINITY) {
            const rlimit limit{call.addressSpaceLimit, call.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (call.openFilesLimit != RLIM_INFINITY) {
            const rlimit limit{call.openFilesLimit, call.openFilesLimit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ExecCli(call.args);
    }
    for (int fd : {in[0], out[1], err[1], three[0]})
        ::close(fd);
    if (!call.fd3.empty() && ::write(three[1], call.fd3.data(), call.fd3.size()) < 0)
        throw std::runtime_error("write to descriptor 3 failed");
    ::close(three[1]);

    Outcome result;
    std::size_t written = 0;
    int inFd = in[1];
    if (call.in.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        // A blocking write would wait for the whole rest of the input while
        // the run waits for its output to be read.
        ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
    }
    int readers[2] = {out[0], err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    while (readers[0] >= 0 || readers[1] >= 0) {
        pollfd fds[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}, {inFd, POLLOUT, 0}};
        ::poll(fds, 3, -1);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(readers[i], buffer, sizeof buffer);
            if (n <= 0) {
                ::close(readers[i]);
                readers[i] = -1;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(inFd, call.in.data() + written, call.in.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if ((n < 0 && errno != EAGAIN) || written == call.in.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        ::close(inFd);
    result.status = ExitStatus(pid);
    return result;
}

inline Outcome RunCli(std::vector<std::string> args) { return RunCli(Invocation(std::move(args))); }

// The least address space, to 1 MiB, in which `call` succeeds; 0 where it
// fails even in 256 MiB (the sanitizers' shadow memory is larger than any
// limit that tells a thread's stack apart).
inline rlim_t LeastAddressSpace(Invocation call)
{
    const auto succeeds = [&](rlim_t limit) {
        call.addressSpaceLimit = limit;
        return RunCli(call).status == 0;
    };
    rlim_t low = 1 << 20, high = rlim_t(256) << 20;
    if (!succeeds(high))
        return 0;
    while (high - low > (1 << 20)) {
        const rlim_t mid = (low + high) / 2;
        (succeeds(mid) ? high : low) = mid;
    }
    return high;
}

// Starts a run in the background, standard input from `stdinFd`, standard
// output and error discarded, the `ignored` signals ignored as nohup does;
// ExitStatus collects it.
// Standard output goes to `stdoutFd` where given, else to /dev/null, and
// standard error likewise to `stderrFd`.
inline pid_t StartCli(const std::vector<std::string>& args, int stdinFd, const std::vector<int>& ignored = {},
                      int stdoutFd = -1, int stderrFd = -1)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL); // RunCli ignores it in this process
        for (int s : ignored)
            ::signal(s, SIG_IGN);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(stdinFd, 0);
        ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
        ::dup2(stderrFd >= 0 ? stderrFd : null, 2);
        ExecCli(args);
    }
    return pid;
}

// The exit status of `pid` if it ends within `seconds`; else it is killed
// and the result is -1.
inline int ExitStatusWithin(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return ShellStatus(status);
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ExitStatus(pid);
    return -1;
}

// A run on a pseudo terminal: answers each prompt that appears with the next
// of `answers`; the transcript is everything the terminal showed. The
// `ignored` signals are ignored in the child as nohup does, and `atPrompt`,
// when not 0, is sent to it as each prompt appears, before the answer.
//
// This process keeps the terminal's other end open, so the child's last
// words are not lost: once every holder of that end has closed it, the
// kernel may report the hang-up before it has passed on what was written
// just before. The transcript is complete once the child has ended and the
// terminal has been quiet for a moment.
inline Outcome RunOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers,
                             const std::vector<int>& ignored = {}, int atPrompt = 0)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) < 0)
        throw std::runtime_error("openpty failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(master);
        if (::login_tty(slave) < 0)
            ::_exit(127);
        for (int s : ignored)
            ::signal(s, SIG_IGN);
        ExecCli(args);
    }
    Outcome result;
    std::size_t next = 0, seen = 0;
    bool ended = false;
    int status = 0;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, ended ? 200 : 20) <= 0) {
            if (ended)
                break;
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.out.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t p;
             next < answers.size() && (p = result.out.find("ass phrase: ", seen)) != std::string::npos;) {
            seen = p + 1;
            if (atPrompt != 0)
                ::kill(pid, atPrompt);
            const std::string line = answers[next++] + "\n";
            if (::write(master, line.data(), line.size()) < 0)
                break;
        }
    }
    termios mode{};
    if (::tcgetattr(slave, &mode) == 0)
        result.echo = (mode.c_lflag & ECHO) != 0;
    ::close(master);
    ::close(slave);
    result.status = ended ? ShellStatus(status) : ExitStatus(pid);
    return result;
}

} // namespace vlm::test
