// The About box: name, version, rights notice, the maker's web address and
// the application icon.
#pragma once

#include <QDialog>
#include <QRect>
#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class TAboutForm;
}

class QLabel;

class TAboutForm final : public QDialog {
    Q_OBJECT

public:
    // The controls under their design names (those of aboutform.ui).
    struct TControlNames {
        static constexpr const char* Title = "TitleLabel";
        static constexpr const char* Logo = "LogoImage";
        static constexpr const char* Link = "URLLabel1";
        static constexpr const char* Background = "JvGradient1";
    };

    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    void SetTitle(const QString& title);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void URLLabel1Click();
    // Widens each label about its designed centre so that its whole text
    // shows, whatever the font the system has for the designed one.
    void FitLabels();

    std::unique_ptr<Ui::TAboutForm> ui;
    std::vector<std::pair<QLabel*, QRect>> designed_;
};
