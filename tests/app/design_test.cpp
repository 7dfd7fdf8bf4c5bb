// The Qt windows' .ui layouts against the one design both front ends take
// their texts, colours and geometry from (desktop/design.h): the Win32 windows
// read it directly, so a layout edited alone would set the two apart.
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/widgets/vlmedit.h"
#include "app/widgets/vlmradiogroup.h"
#include "app/widgets/vlmsecretpanel.h"
#include "app/widgets/vlmspeedbutton.h"
#include "desktop/design.h"
#include "guitest.h"

namespace {

// A design rectangle holds a corner and a size, and QRect's four-number constructor takes left,
// top, width and height in that order, so no right or bottom edge is computed.
QRect Rect(const design::TRect& r) { return {r.left, r.top, r.width, r.height}; }

QColor Colour(const design::TColour& c) { return {c.red, c.green, c.blue}; }

// Finds a child at any depth by its object name. A missing name is recorded with EXPECT, since
// gtest's ASSERT needs a function returning void; the window itself then stands in, so the
// reference still binds and the test goes on.
QWidget& Named(QWidget& window, const char* name)
{
    auto* child = window.findChild<QWidget*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child ? *child : window;
}

TEST(Design, TheQtWindowsAreLaidOutAsDesigned)
{
    App();
    QTemporaryDir dir;
    // Set before SetUpApplication, so that a data folder looked up from there on lies in the
    // temporary one. `dir` is declared before the windows and so outlives them.
    qputenv("XDG_DATA_HOME", dir.filePath("xdg").toLocal8Bit());
    SetUpApplication();
    // The windows are built without arguments and not shown here, so the sizes compared below are
    // those their construction gave them.
    TVellumorWindows windows({});
    TVellumorForm& form = windows.VellumorForm;

    EXPECT_EQ(form.size(), QSize(design::MainClient.width, design::MainClient.height));
    EXPECT_EQ(form.palette().color(QPalette::Window), Colour(design::MainBackground));
    EXPECT_EQ(form.windowTitle(), QString(design::ApplicationTitle) + design::CaptionSuffix);
    // geometry() is relative to the parent widget, so these rectangles match only while each
    // control's parent has its origin at the form's.
    const struct {
        const char* name;
        design::TRect rect;
    } controls[] = {
        {MainControls::InputBox, design::InputBox},
        {MainControls::InputBrowse, design::InputBrowse},
        {MainControls::OutputBox, design::OutputBox},
        {MainControls::OutputBrowse, design::OutputBrowse},
        {MainControls::AlgorithmList, design::AlgorithmList},
        {MainControls::Encrypt, design::EncryptButton},
        {MainControls::Decrypt, design::DecryptButton},
        {MainControls::About, design::AboutButton},
        {MainControls::Banner, design::Banner},
    };
    for (const auto& c : controls)
        EXPECT_EQ(Named(form, c.name).geometry(), Rect(c.rect)) << c.name;
    // The casts to the widget classes are unchecked: each name must belong to a widget of that
    // class. The placeholder matters beyond its looks, because typing it counts as leaving the box
    // empty.
    EXPECT_EQ(static_cast<TVlmEdit&>(Named(form, MainControls::InputBox)).emptyValue(), design::InputPlaceholder);
    EXPECT_EQ(static_cast<TVlmEdit&>(Named(form, MainControls::OutputBox)).emptyValue(), design::OutputPlaceholder);
    auto& list = static_cast<TVlmRadioGroup&>(Named(form, MainControls::AlgorithmList));
    EXPECT_EQ(list.caption(), design::AlgorithmCaption);
    // Order matters, as an entry's index also picks the cipher: 0 is ICE, 1 DES and 2 Cast-128.
    for (int i = 0; i < list.items().size(); ++i)
        EXPECT_EQ(list.items()[i], design::Algorithms[std::size_t(i)]);
    EXPECT_EQ(static_cast<TVlmSpeedButton&>(Named(form, MainControls::Encrypt)).text(), design::EncryptCaption);
    EXPECT_EQ(static_cast<TVlmSpeedButton&>(Named(form, MainControls::Decrypt)).text(), design::DecryptCaption);
    EXPECT_EQ(static_cast<TVlmSpeedButton&>(Named(form, MainControls::About)).text(), design::AboutCaption);
    auto& banner = static_cast<TVlmSecretPanel&>(Named(form, MainControls::Banner));
    EXPECT_EQ(banner.text(), design::BannerText);
    // One step moves the text one pixel, so this interval sets the scrolling speed.
    EXPECT_EQ(banner.interval(), design::BannerStepMs);
    EXPECT_EQ(banner.palette().color(QPalette::Window), Colour(design::BannerBackground));

    TpassForm& pass = windows.passForm;
    EXPECT_EQ(pass.size(), QSize(design::PassClient.width, design::PassClient.height));
    EXPECT_EQ(pass.palette().color(QPalette::Window), Colour(design::PassBackground));
    // This is the title before any prompt; confirming a pass phrase shows another title and OK
    // caption.
    EXPECT_EQ(pass.windowTitle(), design::PassTitle);
    EXPECT_EQ(Named(pass, PassControls::PassphraseBox).geometry(), Rect(design::PassBox));
    EXPECT_EQ(Named(pass, PassControls::Ok).geometry(), Rect(design::PassOk));
    EXPECT_EQ(Named(pass, PassControls::Cancel).geometry(), Rect(design::PassCancel));
    EXPECT_EQ(static_cast<TVlmSpeedButton&>(Named(pass, PassControls::Ok)).text(), design::PassOkCaption);
    EXPECT_EQ(static_cast<TVlmSpeedButton&>(Named(pass, PassControls::Cancel)).text(), design::PassCancelCaption);

    TAboutForm& about = windows.AboutForm;
    EXPECT_EQ(about.size(), QSize(design::AboutClient.width, design::AboutClient.height));
    // Only the window's own title is fixed; the title label inside takes the main window's caption
    // when the box opens.
    EXPECT_EQ(about.windowTitle(), design::AboutTitle);
    EXPECT_EQ(Named(about, AboutControls::Logo).geometry(), Rect(design::LogoImage));
    EXPECT_EQ(static_cast<QLabel&>(Named(about, "Label3")).text(), QString(design::RightsNotice));
    EXPECT_EQ(static_cast<QLabel&>(Named(about, AboutControls::Link)).text(), QString(design::UrlText));
}

} // namespace
