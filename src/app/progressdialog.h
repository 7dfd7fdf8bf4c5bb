// The progress of a long run: nothing for the progress delay
// (job/progress.h), then a modal window with the share done, the bytes, the
// time left and a Cancel.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "job/filejob.h"

class QProgressDialog;
class QWidget;

class TJobProgressDialog final : public IJobProgress {
public:
    // `action` heads the window: "Encrypting" or "Decrypting".
    TJobProgressDialog(QWidget& owner, const QString& action);
    ~TJobProgressDialog() override;

    bool Progress(std::uint64_t done, std::uint64_t total) override;
    void Ended() override;

private:
    QWidget& owner_;
    QString action_;
    qint64 showAfterMs_;
    QElapsedTimer clock_;
    qint64 lastEvents_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};
