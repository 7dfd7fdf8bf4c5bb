#include "platform/encoding.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>

#include "cipher/secret.h"
#include "cipher/wipe.h"
#include "platform/request.h"

namespace {

// Every character four bytes, and no byte order mark.
constexpr const char* Wide = "UTF-32LE";

class TConverter final {
public:
    TConverter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str()))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EBadRequest("unknown pass phrase encoding '" + (errno == EINVAL ? to : to + "' or '" + from) + "'");
    }
    ~TConverter() { ::iconv_close(cd_); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // Converts what `in` holds into `out`, at most the room it has; false
    // when the next input cannot be converted. An empty `in` flushes the
    // shift state of a stateful encoding.
    bool Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft)
    {
        char* source = const_cast<char*>(in);
        const std::size_t n = ::iconv(cd_, in ? &source : nullptr, in ? &inLeft : nullptr, &out, &outLeft);
        in = source;
        return n != static_cast<std::size_t>(-1);
    }

private:
    iconv_t cd_;
};

// The locale's character set, the locale left as it was.
std::string LocaleCharset()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    std::string charset = "UTF-8";
    if (std::setlocale(LC_CTYPE, "")) {
        const std::string named = ::nl_langinfo(CODESET);
        if (named != "ANSI_X3.4-1968" && !named.empty())
            charset = named;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return charset;
}

} // namespace

void CheckPassphraseEncoding(const std::string& encoding)
{
    // iconv_open takes an empty name as the locale's set.
    if (encoding.empty())
        throw EBadRequest("no pass phrase encoding named");
    const TConverter probe(encoding, Wide);
}

void ConvertPassphrase(std::string_view passphrase, const std::string& encoding, TSecret& bytes)
{
    // Through UTF-32 first, so that each character's position is known
    // and bad input is told apart from a character the encoding lacks.
    const std::string charset = LocaleCharset();
    TSecret wide;
    wide.Resize(4 * passphrase.size() + 4);
    {
        TConverter decode(Wide, charset);
        const char* in = passphrase.data();
        std::size_t inLeft = passphrase.size();
        char* out = wide.data();
        std::size_t outLeft = wide.size();
        if (!decode.Convert(in, inLeft, out, outLeft))
            throw EBadRequest("pass phrase: byte " + std::to_string(in - passphrase.data() + 1) + " is not " + charset +
                              " text");
        wide.Truncate(wide.size() - outLeft);
    }
    TConverter encode(encoding, Wide);
    SecureArray<char, 64> converted;
    // One character at a time; the last round, with no input, ends a
    // stateful encoding's shift sequence.
    for (std::size_t at = 0; at <= wide.size(); at += 4) {
        const bool end = at == wide.size();
        const char* in = end ? nullptr : wide.data() + at;
        std::size_t inLeft = end ? 0 : 4;
        char* out = converted.data();
        std::size_t outLeft = converted.size();
        if (!encode.Convert(in, inLeft, out, outLeft))
            throw EBadRequest("pass phrase: character " + std::to_string(at / 4 + 1) + " cannot be written in " +
                              encoding);
        bytes.Append(converted.data(), converted.size() - outLeft);
    }
}

std::string SystemPassphraseEncoding() { return {}; }
