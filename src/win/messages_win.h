// Message boxes: the job's three kinds and its question, and the box that
// shows an exception escaping an event handler.
#pragma once

#include <exception>
#include <string>

#include "job/filejob.h"

class TMessageBoxes final : public IMessageDisplay {
public:
    // The detail goes below the text, after a blank line; the box keeps its
    // one OK button.
    void ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail = {}) override;
    // Yes and No, No the default.
    bool Ask(const std::string& text) override;
};

// An error box titled with the application's name.
void ShowException(const std::exception& e);

// Runs an event handler; what it raises is shown, not passed on.
template <class F>
void HandleExceptions(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
