// What an exception escaping an event handler becomes, in either window: its
// message shown in an error box rather than passed on to the toolkit, which
// would end the program.
#pragma once

#include <exception>
#include <string>

namespace desktop {

// The message as its error box shows it: a full stop added when it ends in a
// character that sorts after ".".
std::string ExceptionText(std::string what);

// Runs an event handler; the message of what it raises goes to `show`.
template <class Show, class F>
void HandleExceptions(Show&& show, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        show(ExceptionText(e.what()));
    }
}

} // namespace desktop
