/*
 * Punctuates exception messages for display.
 */
#include "desktop/exceptions.h"

namespace desktop {

std::string ExceptionText(std::string what)
{
    // Compared unsigned, so a non-ASCII last byte also gets its full stop.
    if (!what.empty() && static_cast<unsigned char>(what.back()) > static_cast<unsigned char>('.'))
        what += '.';
    return what;
}

} // namespace desktop
