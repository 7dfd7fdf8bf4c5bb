// Message boxes: the job's three kinds, and the box that shows an exception
// escaping an event handler.
#pragma once

#include <exception>
#include <string>

#include <QString>

#include "job/filejob.h"

class TMessageBoxes final : public IMessageDisplay {
public:
    // The detail goes below the text, always in view: it is one short line,
    // and the box keeps its one OK button.
    void ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail) override;
    bool Ask(const std::string& text) override;
};

// The exception's message, with a full stop added when it ends in a
// character that sorts after ".".
QString ExceptionMessage(const std::exception& e);

// Shows an error box titled with the application's name.
void ShowException(const std::exception& e);

// Runs an event handler; what it raises is shown, not passed to the toolkit.
template <class F>
void HandleExceptions(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
