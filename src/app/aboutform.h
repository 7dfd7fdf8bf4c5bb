// The About box: name, version, rights notice, the maker's web address and
// the application icon.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutForm;
}

class TAboutForm final : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    void SetTitle(const QString& title);

private:
    void FormCreate();
    void URLLabel1Click();

    std::unique_ptr<Ui::TAboutForm> ui;
    QRect designedTitle_;
};
