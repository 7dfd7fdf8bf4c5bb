#include "app/aboutform.h"

#include <QDesktopServices>
#include <QIcon>
#include <QStyle>
#include <QUrl>

#include "app/messages.h"
#include "app/widgets/vlmwindow.h"
#include "desktop/exceptions.h"
#include "ui_aboutform.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutForm>())
{
    ui->setupUi(this);
    for (QLabel* label : {ui->TitleLabel, ui->Label1, ui->Label3, static_cast<QLabel*>(ui->URLLabel1)})
        designed_.emplace_back(label, label->geometry());
    UseToolWindowFrame(*this);
    UseDesignedColours(*this);
    CentreWhenShown(*this, TCentring::EveryShow);
    // The link is the window's one control, so the keyboard reaches it too.
    ui->URLLabel1->setFocusPolicy(Qt::StrongFocus);
    ui->URLLabel1->setAccessibleName(ui->URLLabel1->text());
    ui->URLLabel1->setAccessibleDescription("Opens the web site in your browser (Enter)");
    connect(ui->URLLabel1, &TVlmLabel::clicked, this,
            [this] { desktop::HandleExceptions(ShowException, [this] { URLLabel1Click(); }); });
    FormCreate();
}

// Defined here because the header only declares Ui::TAboutForm, and unique_ptr needs the complete
// type to delete it.
TAboutForm::~TAboutForm() = default;

void TAboutForm::SetTitle(const QString& title)
{
    ui->TitleLabel->setText(title);
    FitLabels();
}

void TAboutForm::showEvent(QShowEvent* e)
{
    FitLabels();
    QDialog::showEvent(e);
}

void TAboutForm::FitLabels()
{
    for (const auto& [label, designed] : designed_) {
        // Never narrower than designed nor wider than the window. In a 300-wide window, a label
        // designed at x 100, width 80, whose text needs 120 ends up at x 80.
        const int width = qMin(qMax(designed.width(), label->sizeHint().width()), this->width());
        QRect area(0, designed.y(), width, designed.height());
        area.moveCenter(QPoint(designed.center().x(), area.center().y()));
        area.moveLeft(qBound(0, area.left(), this->width() - width));
        label->setGeometry(area);
    }
}

void TAboutForm::FormCreate()
{
    const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    ui->LogoImage->setPixmap(QIcon(":/vellumor/vellumor.png").pixmap(size, size));
    ui->Label1->setText(QStringLiteral("version " VELLUMOR_VERSION)); // the project's, as vellumor-cli --version
}

void TAboutForm::URLLabel1Click()
{
    // The browser reports its own failures; nothing to add here.
    QDesktopServices::openUrl(QUrl::fromUserInput(ui->URLLabel1->hint()));
}
