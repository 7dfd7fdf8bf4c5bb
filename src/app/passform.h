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
    // The controls under their design names (those of passform.ui).
    struct TControlNames {
        static constexpr const char* PassphraseBox = "boxPass";
        static constexpr const char* Ok = "JvSpeedButton3"; // captioned "Enter password phrase"
        static constexpr const char* Cancel = "JvSpeedButton1";
    };

    explicit TpassForm(QWidget* parent = nullptr);
    ~TpassForm() override;

    // Empties the box before and after, so the pass phrase stays in it
    // only while the dialog is up; once closed, the windows beneath are
    // repainted before the caller goes on.
    bool Prompt(TSecret& passphrase, TPassphraseRequest request) override;
    // The close box and Escape end the dialog with Cancel.
    void reject() override;

private:
    void boxPassKeyDown(int key);

    std::unique_ptr<Ui::TpassForm> ui;
    QString designedTitle_;
    QString designedOk_;
};
