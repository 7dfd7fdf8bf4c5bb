// Message boxes: the job's three kinds and its question, and the box that
// shows an exception escaping an event handler.
#pragma once

#include <string>

#include "job/filejob.h"

class TMessageBoxes final : public IMessageDisplay {
public:
    // The detail goes below the text, after a blank line; the box keeps its
    // one OK button.
    void ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail = {}) override;
    // Yes and No, No the default.
    bool Ask(const std::string& text, TQuestionKind kind) override;
};

// Shows an escaped exception's message (desktop::HandleExceptions) in an
// error box titled with the application's name.
void ShowException(const std::string& message);
