// Message boxes: the job's three kinds, and the box that shows an exception
// escaping an event handler.
#pragma once

#include <string>

#include <QString>

#include "job/filejob.h"

class TMessageBoxes final : public IMessageDisplay {
public:
    // The detail goes below the text, always in view: it is one short line,
    // and the box keeps its one OK button.
    void ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail) override;
    bool Ask(const std::string& text, TQuestionKind kind) override;
};

// Shows an escaped exception's message (desktop::HandleExceptions) in an
// error box titled with the application's name.
void ShowException(const std::string& message);
