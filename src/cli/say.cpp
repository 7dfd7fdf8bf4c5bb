/*
 * Makes message text harmless to a terminal by escaping it in Printable, then prints it to stderr
 * or stdout. Line ends inside a message are escaped as well, so each message stays on one line.
 */
#include "cli/say.h"

#include <span>

#include "job/plausibility.h"

std::string Printable(std::string_view text)
{
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string shown;
    for (std::size_t p = 0; p < bytes.size();) {
        // A length of 0 marks a byte to escape; otherwise n bytes are copied unchanged.
        const std::uint8_t b = bytes[p];
        // Two-byte characters from C2 80 to C2 9F are the C1 controls.
        const std::size_t n = b < 0x80                                                   ? (b >= 0x20 && b != 0x7F)
                              : b == 0xC2 && p + 1 < bytes.size() && bytes[p + 1] < 0xA0 ? 0
                                                                                         : Utf8Length(bytes, p, false);
        if (n > 0) {
            shown.append(text.substr(p, n));
            p += n;
        } else {
            static const char Hex[] = "0123456789abcdef";
            // The escape byte 0x1B gives the digits 1 and b, shown as \x1b.
            shown += {'\\', 'x', Hex[b >> 4], Hex[b & 15]};
            // Moves on by one byte only, so the byte after a bad one is judged afresh.
            ++p;
        }
    }
    return shown;
}

void Say(const std::string& text) { std::fprintf(stderr, "vellumor-cli: %s\n", Printable(text).c_str()); }

void SayOut(const std::string& text) { std::printf("%s\n", Printable(text).c_str()); }
