#include "app/aboutform.h"

#include <QDesktopServices>
#include <QIcon>
#include <QStyle>
#include <QUrl>

#include "app/messages.h"
#include "app/widgets/vlmwindow.h"
#include "ui_aboutform.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutForm>())
{
    ui->setupUi(this);
    designedTitle_ = ui->TitleLabel->geometry();
    UseToolWindowFrame(*this);
    UseDesignedColours(*this);
    CentreWhenShown(*this, TCentring::EveryShow);
    connect(ui->URLLabel1, &TVlmLabel::clicked, this, [this] { HandleExceptions([this] { URLLabel1Click(); }); });
    FormCreate();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::SetTitle(const QString& title)
{
    // Widen about the designed centre so that a longer caption is shown whole.
    QLabel& label = *ui->TitleLabel;
    label.setText(title);
    const int width = qMin(qMax(designedTitle_.width(), label.sizeHint().width()), this->width());
    QRect area(0, designedTitle_.y(), width, designedTitle_.height());
    area.moveCenter(QPoint(designedTitle_.center().x(), area.center().y()));
    area.moveLeft(qBound(0, area.left(), this->width() - width));
    label.setGeometry(area);
}

void TAboutForm::FormCreate()
{
    const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    ui->LogoImage->setPixmap(QIcon(":/vellumor/vellumor.png").pixmap(size, size));
}

void TAboutForm::URLLabel1Click()
{
    // The browser reports its own failures; nothing to add here.
    QDesktopServices::openUrl(QUrl::fromUserInput(ui->URLLabel1->hint()));
}
