// The modal dialog that asks for the pass phrase of one command.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "job/filejob.h"

namespace Ui {
class TpassForm;
}

class TpassForm final : public QDialog, public IPassphrasePrompt {
    Q_OBJECT

public:
    explicit TpassForm(QWidget* parent = nullptr);
    ~TpassForm() override;

    // Empties the box first, so no earlier pass phrase is offered again.
    bool Prompt(std::string& passphrase) override;
    // The close box and Escape end the dialog with Cancel.
    void reject() override;

private:
    void boxPassKeyDown(int key);

    std::unique_ptr<Ui::TpassForm> ui;
};
