#include "platform/passphrase.h"

#include <cstring>

#include "cipher/wipe.h"

namespace {

// The longest pass phrase taken: a first line longer than this is refused,
// so that an endless source such as /dev/zero ends.
constexpr std::size_t MaxPassphrase = 64 * 1024;

[[noreturn]] void TooLong(const std::string& name)
{
    throw EBadRequest(name + ": first line longer than 64 KiB, not a pass phrase");
}

} // namespace

bool ReadLine(const TReadSome& read, TSecret& line, const std::string& name, bool blocks)
{
    line.Clear();
    line.Reserve(256); // room for most pass phrases, so that none is moved
    SecureArray<char, 4096> buffer;
    const std::size_t want = blocks ? buffer.size() : 1;
    bool complete = false;
    try {
        for (;;) {
            const std::size_t n = read(buffer.data(), want);
            if (n == 0)
                break;
            const auto* end = static_cast<const char*>(std::memchr(buffer.data(), '\n', n));
            const std::size_t take = end ? static_cast<std::size_t>(end - buffer.data()) : n;
            // One byte over the cap may be the CR of a CRLF.
            if (line.size() + take > MaxPassphrase + 1)
                TooLong(name);
            line.Append(buffer.data(), take);
            if (end) {
                complete = true;
                break;
            }
        }
        if (complete && !line.empty() && line.back() == '\r')
            line.Truncate(line.size() - 1);
        if (line.size() > MaxPassphrase)
            TooLong(name);
    } catch (...) {
        line.Clear();
        throw;
    }
    return complete;
}

TSecret ReadFirstLine(const TReadSome& read, const std::string& name, bool blocks)
{
    TSecret line;
    if (!ReadLine(read, line, name, blocks) && line.empty())
        throw EBadRequest(name + ": empty, no pass phrase in it");
    return line;
}
