#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "app/progressdialog.h"
#include "app/startup.h"
#include "app/termination.h"
#include "app/widgets/vlmedit.h"
#include "app/widgets/vlmradiogroup.h"
#include "app/widgets/vlmsecretpanel.h"
#include "app/widgets/vlmspeedbutton.h"
#include "guitest.h"

namespace {

// googletest makes a new fixture object for each test, so the folder and the script start out
// empty and no steps are carried over from one test to the next.
class GuiTest : public ::testing::Test {
protected:
    // The order matters: the application object comes first, and the data home is moved into the
    // temporary folder before any windows exist, because making them writes a service menu file
    // there. A failed ASSERT here keeps the test's body from running.
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_DATA_HOME", Path("xdg").toLocal8Bit());
        SetUpApplication();
    }

    void TearDown() override
    {
        // Checks the script from both sides after each test: steps that were left over, and
        // windows that opened without a step for them. A test can therefore show that no further
        // window appeared simply by queueing nothing for it.
        EXPECT_TRUE(script.Finished()) << "a modal window the test expected never opened";
        EXPECT_TRUE(script.Unexpected().isEmpty()) << script.Unexpected().join(", ").toStdString();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    // Works in bytes so that a name may hold some that are not valid UTF-8, such as \xe9, which a
    // QString from Path() could not carry through unchanged.
    QByteArray NativePath(const QByteArray& name) const { return QFile::encodeName(dir.path()) + "/" + name; }

    // findChild matches the class as well as the object name, so a widget with the right name but
    // of another type is reported as missing too.
    template <class T>
    static T& Child(QWidget& w, const char* name)
    {
        T* child = w.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return *child;
    }

    // Removes the folder and its contents when the fixture is destroyed, which is after TearDown
    // and after the windows local to a test are gone.
    QTemporaryDir dir;
    // Steps are used in the order they were queued, one for each modal window that opens.
    TModalScript script;
};

// A name as open() takes it: a QString encoded, or bytes as they are.
std::string Native(const QString& name) { return QFile::encodeName(name).toStdString(); }
std::string Native(const QByteArray& name) { return name.toStdString(); }

// Taking the name as auto lets the overloads of Native() accept both a QString and raw bytes. A
// file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<char> ReadAll(const auto& name)
{
    std::ifstream in(Native(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the file is complete when this returns.
void WriteAll(const auto& name, const std::vector<char>& bytes)
{
    std::ofstream(Native(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A step for the pass phrase dialog: types the text, then presses Enter.
TModalScript::TStep TypePassphrase(const QString& text)
{
    // The text is captured by value because the step runs later, when the dialog opens. A failing
    // ASSERT leaves just this step, not the test that queued it.
    return [text](QWidget* w) {
        auto* box = w->findChild<TVlmEdit*>(PassControls::PassphraseBox);
        ASSERT_NE(box, nullptr) << "not the pass phrase dialog: " << w->windowTitle().toStdString();
        // Typing goes through the box's own key handling, as a user's would, and Return then has
        // to close the dialog by itself.
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
}

// Press and release in one go. A modal window opened by the command runs inside this call, so its
// steps have to be queued before, and results can be checked as soon as it returns.
void Click(QWidget& form, const char* button)
{
    QTest::mouseClick(form.findChild<TVlmSpeedButton*>(button), Qt::LeftButton);
}

TEST_F(GuiTest, NormalStartShowsTheEditionTheThreeCiphersAndAScrollingBanner)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(form.windowTitle(), "Vellumor Veva");
    auto& list = Child<TVlmRadioGroup>(form, MainControls::AlgorithmList);
    EXPECT_EQ(list.items(), QStringList({"ICE", "DES", "Cast-128"}));
    EXPECT_EQ(list.columns(), 1);
    EXPECT_EQ(list.ColumnOf(2), 0);
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(form.CipherAt(0)->Algorithm(), "Ice");
    EXPECT_EQ(form.CipherAt(1)->Algorithm(), "DES");
    EXPECT_EQ(form.CipherAt(2)->Algorithm(), "Cast128");
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(form.CipherAt(i), nullptr) << i;
    EXPECT_EQ(Child<TVlmEdit>(form, MainControls::InputBox).text(), "");

    auto& banner = Child<TVlmSecretPanel>(form, MainControls::Banner);
    EXPECT_TRUE(banner.active());
    const QImage before = banner.grab().toImage();
    QTest::qWait(150);
    EXPECT_NE(banner.grab().toImage(), before) << "the banner does not move";

    // A start from the build folder leaves the file managers alone.
    EXPECT_FALSE(QFileInfo::exists(Path("xdg")));
}

// The output box is filled in with the name the input suggests.
TEST_F(GuiTest, OnlyASingleArgumentBecomesTheInputFile)
{
    const struct {
        QByteArrayList arguments;
        QString input, output;
    } cases[] = {
        {{}, "", ""},
        {{"/tmp/with blank/file.txt"}, "/tmp/with blank/file.txt", "/tmp/with blank/file.txt.vlm"},
        {{"/tmp/file.txt.vlm"}, "/tmp/file.txt.vlm", "/tmp/file.txt"},
        {{"one", "two"}, "", ""},
    };
    for (const auto& c : cases) {
        TVellumorWindows app(c.arguments);
        EXPECT_EQ(Child<TVlmEdit>(app.VellumorForm, MainControls::InputBox).text(), c.input)
            << c.arguments.join('|').toStdString();
        EXPECT_EQ(Child<TVlmEdit>(app.VellumorForm, MainControls::OutputBox).text(), c.output)
            << c.arguments.join('|').toStdString();
    }
}

TEST_F(GuiTest, BrowseKeepsTheBoxOnCancelAndTakesTheFullNameOnConfirm)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    const struct {
        const char* button;
        const char* box;
        QFileDialog::AcceptMode mode;
    } cases[] = {
        {MainControls::InputBrowse, MainControls::InputBox, QFileDialog::AcceptOpen},
        {MainControls::OutputBrowse, MainControls::OutputBox, QFileDialog::AcceptSave},
    };
    for (const auto& c : cases) {
        auto& box = Child<TVlmEdit>(form, c.box);
        box.setText("kept");
        script.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        Click(form, c.button);
        EXPECT_EQ(box.text(), "kept") << c.box;

        // Neither dialog needs the file to exist.
        const QString chosen = Path("not yet there.bin");
        QString mode;
        script.Then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->acceptMode(), c.mode);
            EXPECT_EQ(dialog->nameFilters(), QStringList({"Any file (*)"}));
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(chosen);
            QTest::keyClick(name, Qt::Key_Return);
        });
        Click(form, c.button);
        EXPECT_EQ(box.text(), chosen) << c.box;
    }
    // A browsed input fills the output box only where that is empty.
    auto& output = Child<TVlmEdit>(form, MainControls::OutputBox);
    for (const QString& before : {QString("kept"), QString()}) {
        output.setText(before);
        script.Then([&](QWidget* w) {
            auto* name = w->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(Path("report.pdf.vlm"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        Click(form, MainControls::InputBrowse);
        EXPECT_EQ(output.text(), before.isEmpty() ? Path("report.pdf") : before);
    }
}

TEST_F(GuiTest, CommandsRefuseMissingNamesAndReportFileErrors)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    auto& input = Child<TVlmEdit>(form, MainControls::InputBox);
    auto& output = Child<TVlmEdit>(form, MainControls::OutputBox);
    const QString warning = "Enter filenames first.\nFilenames should be different.";
    // A row holds the two names and the window expected in answer. Identical names get the same
    // warning as missing ones, while a missing input file is a file error.
    const struct {
        QString input, output;
        bool prompts;
        QString title, text;
    } cases[] = {
        {"", Path("out"), false, "Warning", warning},
        // Typed placeholder text counts as no text at all.
        {Path("in"), "Output filename", false, "Warning", warning},
        {"Input filename", Path("out"), false, "Warning", warning},
        {Path("same"), Path("same"), false, "Warning", warning},
        // Told before the pass phrase is asked for.
        {Path("missing"), Path("out"), false, "Error", "File I/O error!"},
    };
    for (const auto& c : cases) {
        input.setText(c.input);
        output.setText(c.output);
        QString title, text;
        if (c.prompts)
            script.Then(TypePassphrase("pass")).Then(TypePassphrase("pass"));
        // Closes the message and keeps its title and text, which are compared after Click has
        // returned.
        script.ThenMessage(&title, &text);
        Click(form, MainControls::Encrypt);
        EXPECT_EQ(title, c.title) << c.input.toStdString() << " -> " << c.output.toStdString();
        EXPECT_EQ(text, c.text) << c.input.toStdString() << " -> " << c.output.toStdString();
    }
    // Checked once after all the rows: none of the refused commands may have left an output file
    // behind.
    EXPECT_FALSE(QFile::exists(Path("out")));

    // The box is wide enough for each line of its text: none is cut.
    input.clear();
    // The input is empty now, so the two-line warning appears again, this time to be measured
    // instead of read.
    script.Then([](QWidget* w) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // The object name Qt gives the text label inside a QMessageBox.
            if (label->objectName() == "qt_msgbox_label") {
                // With no flags the text is measured with breaks at its line feeds and nowhere
                // else, so the result is the width of the longest line. A narrower label would
                // have to wrap or cut it.
                EXPECT_GE(label->width(), label->fontMetrics().boundingRect(QRect(), 0, label->text()).width())
                    << label->text().toStdString();
            }
        }
        w->close();
    });
    Click(form, MainControls::Encrypt);
}

// The error keeps its text and tells, below it, which file failed and why;
// what needs no pass phrase comes before any question or prompt.
TEST_F(GuiTest, FileErrorShowsTheFileAndTheReason)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    WriteAll(Path("in"), {'a'});
    QDir(dir.path()).mkdir("folder");
    // Missing input, a folder as output, an output in a folder that does not exist, and the input
    // under another spelling. In the last row the two texts differ, so comparing the names alone
    // would not reveal that both mean one file.
    const struct {
        QString input, output, detail;
    } cases[] = {
        {Path("missing"), Path("out"), Path("missing") + ": No such file or directory"},
        {Path("in"), Path("folder"), Path("folder") + ": Is a directory"},
        {Path("in"), Path("nowhere/out"), Path("nowhere/out") + ": the folder " + Path("nowhere") + " does not exist"},
        {Path("in"), Path("folder/../in"), Path("folder/../in") + ": is the input file"},
    };
    for (const auto& c : cases) {
        Child<TVlmEdit>(form, MainControls::InputBox).setText(c.input);
        Child<TVlmEdit>(form, MainControls::OutputBox).setText(c.output);
        QString title, text, detail;
        script.ThenMessage(&title, &text, &detail);
        Click(form, MainControls::Encrypt);
        EXPECT_EQ(title, "Error");
        EXPECT_EQ(text, "File I/O error!");
        EXPECT_EQ(detail, c.detail);
    }

    // A path longer than the box can grow gives way in its middle, rather
    // than being broken anywhere across lines.
    const QString deep = Path(QString(80, 'd') + "/" + QString(80, 'e') + "/" + QString(80, 'f') + "/name.txt");
    Child<TVlmEdit>(form, MainControls::InputBox).setText(deep);
    QString title, text, detail;
    script.ThenMessage(&title, &text, &detail);
    Click(form, MainControls::Encrypt);
    // Both ends must survive the shortening: the beginning of the path, and the file name with the
    // reason. 0x2026 is the ellipsis that takes the place of the middle.
    EXPECT_TRUE(detail.startsWith(dir.path().left(8))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QChar(0x2026))) << detail.toStdString();
    EXPECT_TRUE(detail.endsWith("/name.txt: No such file or directory")) << detail.toStdString();
}

TEST_F(GuiTest, PassphraseDialogResults)
{
    TpassForm pass;
    auto& box = Child<TVlmEdit>(pass, PassControls::PassphraseBox);
    // Each row is one way to end the dialog, with the result Prompt() should give and the pass
    // phrase it should hand over. An empty box with Enter counts as accepted here; refusing an
    // empty pass phrase is left to the encrypt command.
    const struct {
        const char* how;
        TModalScript::TStep step;
        bool ok;
        std::string passphrase;
    } cases[] = {
        {"Enter on an empty box", TypePassphrase(""), true, ""},
        {"Enter after typing", TypePassphrase("pa ss"), true, "pa ss"},
        {"keypad Enter",
         [](QWidget* w) {
             QTest::keyClicks(w->findChild<TVlmEdit*>(PassControls::PassphraseBox), "k");
             // Shift is held as well, so a modifier must not keep the keypad's Enter from
             // confirming.
             QTest::keyClick(w->findChild<TVlmEdit*>(PassControls::PassphraseBox), Qt::Key_Enter, Qt::ShiftModifier);
         },
         true, "k"},
        {"OK button",
         [](QWidget* w) {
             QTest::keyClicks(w->findChild<TVlmEdit*>(PassControls::PassphraseBox), "b");
             Click(*w, PassControls::Ok);
         },
         true, "b"},
        {"Cancel button", [](QWidget* w) { Click(*w, PassControls::Cancel); }, false, ""},
        {"close box", [](QWidget* w) { w->close(); }, false, ""},
        {"Escape",
         [](QWidget* w) { QTest::keyClick(w->findChild<TVlmEdit*>(PassControls::PassphraseBox), Qt::Key_Escape); },
         false, ""},
    };
    for (const auto& c : cases) {
        // What an earlier command left in the box is gone before it shows.
        box.setText("earlier");
        // Starts as a text the box cannot show, so the check against "" below also fails when the
        // dialog never opened and the step never ran.
        QString shownText = "not shown";
        // Reads the box before the step types into it, so this is what the user sees at first.
        script.Then([&](QWidget* w) {
            shownText = box.text();
            c.step(w);
        });
        TSecret passphrase;
        EXPECT_EQ(pass.Prompt(passphrase, TPassphraseRequest::Enter), c.ok) << c.how;
        EXPECT_EQ(shownText, "") << c.how;
        // Not left behind in the hidden dialog until the next command.
        EXPECT_EQ(box.text(), "") << c.how;
        // After a cancelled prompt the contents of the secret are not part of what is checked.
        if (c.ok) {
            EXPECT_EQ(passphrase.View(), c.passphrase) << c.how;
        }
    }
    // The last row ended with Escape, and the dialog's result still tells of it.
    EXPECT_EQ(pass.result(), mrCancel);

    // Six characters show as six marks, so the text stays hidden while its length can be seen.
    box.setText("secret");
    EXPECT_EQ(box.displayText(), "######");
}

// A character the system's 8-bit encoding lacks would key as "?" does: the
// dialog says so and asks again instead. (A lone surrogate is the one thing
// UTF-8 cannot hold.)
TEST_F(GuiTest, PassphraseTheSystemCannotEncodeIsAskedAgain)
{
    TpassForm pass;
    QString title, text;
    // Three modal windows in a row, all inside the single Prompt() call below: the dialog, the
    // warning, and the dialog again.
    script
        .Then([](QWidget* w) {
            auto* box = w->findChild<TVlmEdit*>(PassControls::PassphraseBox);
            // Set directly instead of typed, since half a surrogate pair is no key press.
            box->setText(QString("ab") + QChar(0xD800));
            QTest::keyClick(box, Qt::Key_Return);
        })
        .ThenMessage(&title, &text)
        .Then(TypePassphrase("second try"));
    // Starts with contents of its own to show that the accepted text replaces them and is not
    // added to them.
    TSecret passphrase(std::string_view("left from before"));
    EXPECT_TRUE(pass.Prompt(passphrase, TPassphraseRequest::Enter));
    EXPECT_EQ(title, "Warning");
    EXPECT_EQ(text, "The pass phrase has characters this system cannot encode.\nUse other characters.");
    EXPECT_EQ(passphrase.View(), "second try");
}

TEST_F(GuiTest, AboutShowsTheCaptionIconAndOpensTheAddress)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    // Changed before the box opens, so the About box has to take the caption at that moment and
    // cannot rely on a copy from the start.
    form.setWindowTitle("Caption of the moment");

    TUrlCatcher browser;
    // From here Qt hands https addresses to the catcher's Open slot, so no real browser is started
    // by the test.
    QDesktopServices::setUrlHandler("https", &browser, "Open");

    QString title, windowTitle;
    bool logo = false, stillOpen = false, linkFocused = false, linkMarked = false;
    // The findings are gathered while the box is open and compared after it has closed, when Click
    // has returned.
    script.Then([&](QWidget* about) {
        title = about->findChild<QLabel*>(AboutControls::Title)->text();
        windowTitle = about->windowTitle();
        logo = !about->findChild<QLabel*>(AboutControls::Logo)->pixmap().isNull();
        auto* link = about->findChild<QLabel*>(AboutControls::Link);
        QTest::mouseClick(link, Qt::LeftButton);
        // The keyboard reaches the link too: it holds the focus, marked, and
        // Enter opens it.
        about->activateWindow();
        // Only the active window has a focus widget that takes keys, so the box has to become
        // active before the link can be asked for its focus.
        linkFocused = QTest::qWaitForWindowActive(about) && link->hasFocus();
        // The picture with focus is taken before the key press. Once the focus is cleared, a
        // second picture must differ, and the focus mark is what makes the difference.
        const QImage marked = link->grab().toImage();
        QTest::keyClick(link, Qt::Key_Return);
        link->clearFocus();
        linkMarked = link->grab().toImage() != marked;
        // Neither the click nor Enter on the link may close the box, although Enter usually ends a
        // dialog.
        stillOpen = about->isVisible();
        about->close();
    });
    Click(form, MainControls::About);
    EXPECT_EQ(title, "Caption of the moment");
    EXPECT_EQ(windowTitle, "About");
    EXPECT_TRUE(logo);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(linkFocused);
    EXPECT_TRUE(linkMarked);
    const QUrl address("https://www.vellumor.example/");
    // Twice the same address: once from the mouse click and once from Enter.
    EXPECT_EQ(browser.urls, QList<QUrl>({address, address}));
    // The catcher is a local object, so Qt must forget it before the test returns.
    QDesktopServices::unsetUrlHandler("https");
}

TEST_F(GuiTest, TheFirstFocusIsMarkedFromTheStart)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The first entry of the list should hold the focus without a key having been pressed.
    auto* first = Child<TVlmRadioGroup>(form, MainControls::AlgorithmList).findChildren<QRadioButton*>().front();
    ASSERT_TRUE(first->hasFocus());
    // Two pictures of the same entry, with the focus and without. If they were equal, a keyboard
    // user could not see where the focus is.
    const QImage focused = first->grab().toImage();
    first->clearFocus();
    EXPECT_NE(first->grab().toImage(), focused) << "no focus mark on the list";
}

TEST_F(GuiTest, WindowsAreCentredOnTheScreenWhenShown)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint centre = form.screen()->availableGeometry().center();
    // The allowed distance is the sum of both directions, so one pixel each way is left for halves
    // lost when centres are rounded to whole pixels.
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 2);

    // The dialogs each time they are shown, wherever they were moved to.
    Child<TVlmEdit>(form, MainControls::InputBox).setText(Path("a"));
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("b"));
    // Encrypt comes twice and its window is moved to the corner before it closes, so a place
    // remembered from the first showing would be noticed at the second.
    for (const char* button : {MainControls::Encrypt, MainControls::About, MainControls::Encrypt}) {
        SCOPED_TRACE(button);
        QPoint shownAt;
        // The centre is read before the window is moved, so shownAt is where the program put it.
        script.Then([&](QWidget* w) {
            shownAt = w->frameGeometry().center();
            w->move(0, 0);
            w->close();
        });
        Click(form, button);
        EXPECT_LE((shownAt - centre).manhattanLength(), 2);
    }
}

TEST_F(GuiTest, EncryptThenDecryptThroughTheDialogsRestoresTheFile)
{
    std::mt19937 random(5);
    std::vector<char> plain(8193);
    for (char& b : plain)
        b = random() % 8 == 0 ? ' ' : char('a' + random() % 26); // text, which decrypted looks like data
    WriteAll(Path("plain.bin"), plain);

    TVellumorWindows app({NativePath("plain.bin")});
    TVellumorForm& form = app.VellumorForm;
    Child<TVlmRadioGroup>(form, MainControls::AlgorithmList).setItemIndex(2);
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("sealed.bin"));

    QString title, text;
    script.Then(TypePassphrase("correct horse")).Then(TypePassphrase("correct horse")).ThenMessage(&title, &text);
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "File encrypted sucessfully.");
    const std::vector<char> sealed = ReadAll(Path("sealed.bin"));
    EXPECT_EQ(sealed.size(), plain.size());
    EXPECT_NE(sealed, plain);
    EXPECT_FALSE(form.CipherAt(2)->IsKeyed());

    Child<TVlmEdit>(form, MainControls::InputBox).setText(Path("sealed.bin"));
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("opened.bin"));
    QString detail;
    script.Then(TypePassphrase("correct horse")).ThenMessage(&title, &text, &detail);
    Click(form, MainControls::Decrypt);
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "File decrypted sucessfully.");
    EXPECT_EQ(detail, "");
    EXPECT_EQ(ReadAll(Path("opened.bin")), plain);

    // A mistyped pass phrase: no success, a warning, and the output kept as
    // it was unless asked (No is the default, taken with Enter).
    QString replace, question;
    script.ThenQuestion(&replace, true).Then(TypePassphrase("correct hrose")).ThenQuestion(&question, false, &title);
    Click(form, MainControls::Decrypt);
    EXPECT_EQ(title, "Warning");
    EXPECT_EQ(question, "The result looks like random noise, not data: the pass phrase or the algorithm is probably "
                        "wrong.\nDo you want to keep it anyway?");
    EXPECT_EQ(ReadAll(Path("opened.bin")), plain);
}

// A failed run of the window leaves the existing output as it was, with no
// temporary file beside it; a successful one replaces it whole.
TEST_F(GuiTest, FailedRunKeepsTheExistingOutput)
{
    const std::vector<char> old{'o', 'l', 'd'};
    WriteAll(Path("out.bin"), old);
    // Reports a size of 0 and yet has bytes: the run fails after writing.
    TVellumorWindows app({"/proc/version"});
    TVellumorForm& form = app.VellumorForm;
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("out.bin"));
    QString title, text, question;
    // Steps are used up by a run, so this is called again before each Click. The order is the one
    // of the windows: replace, pass phrase, its confirmation, result.
    const auto replaceAndEncrypt = [&] {
        script.ThenQuestion(&question, true)
            .Then(TypePassphrase("pw"))
            .Then(TypePassphrase("pw"))
            .ThenMessage(&title, &text);
    };
    replaceAndEncrypt();
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "File I/O error!");
    EXPECT_EQ(ReadAll(Path("out.bin")), old);
    // Listing hidden files too would reveal a temporary file with a leading dot. Folders, such as
    // the data home, are not listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.bin"}));

    // Past the file size limit the write fails instead of the signal
    // ending the program.
    WriteAll(Path("plain.bin"), std::vector<char>(1000, 'p'));
    Child<TVlmEdit>(form, MainControls::InputBox).setText(Path("plain.bin"));
    // The old limit is kept because it holds for the whole process, and so for the tests that
    // follow.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, since the hard one could not be raised again without
    // privileges. With 100 bytes allowed, writing the 1000 of plain.bin has to fail.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    replaceAndEncrypt();
    Click(form, MainControls::Encrypt);
    // Restored before the checks, so the limit is lifted again whatever they find.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(text, "File I/O error!");
    EXPECT_EQ(ReadAll(Path("out.bin")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.bin", "plain.bin"}));

    // The same command with the limit lifted: this time the old three bytes give way to the 1000
    // new ones.
    replaceAndEncrypt();
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(text, "File encrypted sucessfully.");
    EXPECT_EQ(ReadAll(Path("out.bin")).size(), 1000u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.bin", "plain.bin"}));
}

// A mistyped pass phrase would make the file unrecoverable: encrypting asks
// again, under its own title and OK caption, and writes nothing on a mismatch.
TEST_F(GuiTest, EncryptAsksForThePassphraseTwiceAndRefusesAMismatch)
{
    WriteAll(Path("plain.bin"), {'a', 'b', 'c'});
    TVellumorWindows app({NativePath("plain.bin")});
    TVellumorForm& form = app.VellumorForm;
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("sealed.bin"));
    QStringList titles;
    // Wraps the typing step so that it first notes the window title and the caption of its OK
    // button. The list is shared by reference and the step is owned by the returned function, so
    // both are still there when the dialog opens.
    const auto typed = [&titles](const QString& text) -> TModalScript::TStep {
        return [&titles, step = TypePassphrase(text)](QWidget* w) {
            titles << w->windowTitle() + " | " + w->findChild<TVlmSpeedButton*>(PassControls::Ok)->text();
            step(w);
        };
    };
    QString title, text;
    // The two entries differ in one capital letter, so the comparison has to be exact.
    script.Then(typed("one")).Then(typed("One")).ThenMessage(&title, &text);
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(titles, QStringList({"Enter password phrase | Enter password phrase",
                                   "Confirm pass phrase | Confirm password phrase"}));
    EXPECT_EQ(title, "Warning");
    EXPECT_EQ(text, "The pass phrases do not match.");
    EXPECT_FALSE(QFile::exists(Path("sealed.bin")));

    // Enter on an empty box: refused at once, nothing written.
    titles.clear();
    // One dialog and then the refusal: were the confirmation still asked for, it would take the
    // step meant for the message.
    script.Then(typed("")).ThenMessage(&title, &text);
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(titles, QStringList({"Enter password phrase | Enter password phrase"}));
    EXPECT_EQ(title, "Warning");
    EXPECT_EQ(text, "Enter a pass phrase first.\nAn empty one gives a key everybody knows.");
    EXPECT_FALSE(QFile::exists(Path("sealed.bin")));

    titles.clear();
    // Decrypting asks once, as a wrong phrase destroys nothing. The input here was never
    // encrypted, and still the run reports success, because any bytes can be decrypted.
    script.Then(typed("one")).ThenMessage(&title, &text);
    Click(form, MainControls::Decrypt);
    EXPECT_EQ(titles, QStringList({"Enter password phrase | Enter password phrase"}));
    EXPECT_EQ(text, "File decrypted sucessfully.");
}

TEST_F(GuiTest, ExistingOutputIsReplacedOnlyOnYes)
{
    const std::vector<char> old{'o', 'l', 'd'};
    WriteAll(Path("plain.bin"), std::vector<char>(20, 'p'));
    WriteAll(Path("out.bin"), old);
    TVellumorWindows app({NativePath("plain.bin")});
    TVellumorForm& form = app.VellumorForm;
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("out.bin"));

    QString question, title, text;
    // On No the command ends there. A pass phrase dialog after it would have no step and would be
    // reported in TearDown.
    script.ThenQuestion(&question, false);
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(question, "The file \"" + Path("out.bin") + "\" already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadAll(Path("out.bin")), old);

    script.ThenQuestion(&question, true)
        .Then(TypePassphrase("pw"))
        .Then(TypePassphrase("pw"))
        .ThenMessage(&title, &text);
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(text, "File encrypted sucessfully.");
    // Twenty bytes, the size of the input, in place of the old three.
    EXPECT_EQ(ReadAll(Path("out.bin")).size(), 20u);
}

// The work after the prompt may be long: by then the dialog is gone and the
// window beneath has been repainted.
TEST_F(GuiTest, WindowIsRepaintedOnceThePassphraseDialogCloses)
{
    // An event filter that counts the paint events of the object it is installed on. Returning
    // false passes the event on, so the window still paints itself.
    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.installEventFilter(&counter);
    int before = 0;
    script.Then([&](QWidget* w) {
        // The phrase is entered first, which accepts the dialog, and the repaint is requested
        // afterwards. Prompt() has not returned yet, so the paint must be dealt with before it
        // does.
        TypePassphrase("pw")(w);
        before = counter.paints;
        form.update(); // what the closing dialog uncovers
    });
    TSecret passphrase;
    EXPECT_TRUE(app.passForm.Prompt(passphrase, TPassphraseRequest::Enter));
    EXPECT_FALSE(app.passForm.isVisible());
    // Checked with no event loop run in between, so a paint that was merely pending would not be
    // counted.
    EXPECT_GT(counter.paints, before);
}

TEST_F(GuiTest, HoldingEncryptDoesNotRepeatBehindThePassphraseDialog)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    Child<TVlmEdit>(form, MainControls::InputBox).setText(Path("a"));
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("b"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Held down, the button clicks after 500 ms; the dialog that click opens
    // stays up long enough for several more repeats.
    bool shownWhileHeld = false;
    // Just one step is queued. Another click from the held button would open a window without a
    // step, which TearDown reports.
    script.Then([&shownWhileHeld](QWidget* w) {
        shownWhileHeld = true;
        QTest::qWait(400);
        w->close();
    });
    auto* encrypt = form.findChild<TVlmSpeedButton*>(MainControls::Encrypt);
    // Pressed without a release, so the clicks that follow can come only from the button's
    // auto-repeat.
    QTest::mousePress(encrypt, Qt::LeftButton);
    // Covers the 500 ms until the first repeat and the 400 ms the window stays open, and leaves
    // about 400 ms in which a further click would show itself.
    QTest::qWait(1300);
    EXPECT_TRUE(shownWhileHeld) << "the held button clicked by itself";
    QTest::mouseRelease(encrypt, Qt::LeftButton);
    // Lets events that are still waiting run their course while the windows exist.
    QTest::qWait(50);
}

TEST_F(GuiTest, EveryPartOfTheBannerTextScrollsThroughThePanel)
{
    TVellumorWindows app({});
    auto& banner = Child<TVlmSecretPanel>(app.VellumorForm, MainControls::Banner);
    ASSERT_FALSE(banner.text().isEmpty());
    // Stopping the banner gives a picture of the bare panel, against which the later ones are
    // compared.
    banner.setActive(false);
    const QImage empty = banner.grab().toImage();
    // Restarting puts the text just beyond the right edge.
    banner.setActive(true);
    EXPECT_EQ(banner.grab().toImage(), empty);

    // The text enters on the right and leaves on the left; only its first
    // and last pixel columns, which may be bearing, can show nothing.
    const int travel = banner.contentsRect().width() + banner.fontMetrics().horizontalAdvance(banner.text());
    const int bearing = 3;
    QList<int> blank;
    // No event loop runs here, so the banner's own timer cannot fire and Step() alone moves the
    // text.
    for (int step = 1; step < travel; ++step) {
        banner.Step();
        // With a travel of 500, steps 3 to 497 must show something; the few at either end may be
        // blank.
        if (step >= bearing && step <= travel - bearing && banner.grab().toImage() == empty)
            blank << step;
    }
    EXPECT_TRUE(blank.isEmpty()) << blank.size() << " of " << travel << " steps show nothing, from step "
                                 << blank.value(0) << " to " << blank.value(blank.size() - 1);
    // The step that completes the travel brings the text back to its start, where the panel is
    // empty again.
    banner.Step();
    EXPECT_EQ(banner.grab().toImage(), empty) << "a cycle is not one step per pixel of travel";
}

// Whether a pixel of the widget's picture has exactly this colour.
bool Shows(QWidget& w, const QColor& colour)
{
    // grab() renders the widget itself, so other windows lying over it do not matter.
    const QImage image = w.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

TEST_F(GuiTest, HotTrackFollowsThePointerAcrossAModalWindow)
{
    // The caption's colours under the mouse and otherwise. Solid strokes carry the exact colour,
    // which is what Shows() looks for.
    const QColor hot(Qt::yellow), normal(0, 0, 128);
    // The About box, and the message that empty file names bring up.
    for (const char* button : {MainControls::About, MainControls::Encrypt}) {
        SCOPED_TRACE(button);
        // New windows for each button, so no hover state is left over from the round before.
        TVellumorWindows app({});
        TVellumorForm& form = app.VellumorForm;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* b = form.findChild<TVlmSpeedButton*>(button);

        QTest::mouseMove(b);
        EXPECT_TRUE(Shows(*b, hot));
        // Escape closes both kinds of window, so one step serves the About box and the message.
        script.Then([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(script.Finished());
        // While the modal window was open the button got no mouse events, so it has to settle its
        // state again when that window closes.
        EXPECT_TRUE(Shows(*b, hot)) << "the pointer is still over the button";

        // A point up and to the left of the form, outside all its buttons.
        QTest::mouseMove(&form, QPoint(-40, -40));
        EXPECT_TRUE(Shows(*b, normal));
        EXPECT_FALSE(Shows(*b, hot)) << "the caption stays hot after the pointer left";
    }
}

// The flat buttons take no focus, so each command has a key of its own,
// named in the button's tooltip.
TEST_F(GuiTest, CommandsHaveKeysNamedInTheirTooltips)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    form.show();
    const struct {
        const char* button;
        QKeySequence keys;
    } commands[] = {{MainControls::Encrypt, QKeySequence(Qt::CTRL | Qt::Key_E)},
                    {MainControls::Decrypt, QKeySequence(Qt::CTRL | Qt::Key_D)},
                    {MainControls::About, QKeySequence(Qt::Key_F1)}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.button);
        auto& b = Child<TVlmSpeedButton>(form, c.button);
        // Compared in the platform's own spelling, so the tooltip and the test agree on how a key
        // is written on this system.
        EXPECT_TRUE(b.toolTip().contains(c.keys.toString(QKeySequence::NativeText))) << b.toolTip().toStdString();
        // Each key runs its command: with no names given, Encrypt and
        // Decrypt warn; About shows its box.
        QString title, text;
        // The About box is not a message box, so it needs a step of its own that takes the
        // window's title.
        if (std::string(c.button) == MainControls::About)
            script.Then([&](QWidget* w) {
                title = w->windowTitle();
                w->close();
            });
        else
            script.ThenMessage(&title, &text);
        form.activateWindow(); // back from the box the previous key opened
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Sent to the native window, not to a widget, so the keys take the path of a real key
        // press, through Qt's shortcuts.
        QTest::keySequence(form.windowHandle(), c.keys);
        // The box may open later than the call above returns, so this waits up to 250 times 20 ms,
        // five seconds, and stops as soon as the step has run.
        for (int i = 0; i < 250 && !script.Finished(); ++i)
            QTest::qWait(20);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(title, std::string(c.button) == MainControls::About ? "About" : "Warning");
    }
}

// At 200 % every pixel of a browse glyph is a 2x2 square of its own colour,
// not a blend with its neighbours.
TEST_F(GuiTest, BrowseGlyphsStaySharpAtTwiceTheScale)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    for (const auto& [button, art] : {std::pair{MainControls::InputBrowse, ":/vellumor/open.xpm"},
                                      std::pair{MainControls::OutputBrowse, ":/vellumor/save.xpm"}}) {
        SCOPED_TRACE(button);
        auto& b = Child<TVlmSpeedButton>(form, button);
        // Twice the widget's size with a device pixel ratio of 2, which is how Qt paints at 200 %:
        // one pixel of the design covers two by two pixels of this image.
        QImage drawn(b.size() * 2, QImage::Format_ARGB32);
        drawn.setDevicePixelRatio(2);
        drawn.fill(Qt::transparent);
        b.render(&drawn);
        // Converted to the format of the drawn image, so that pixels can be compared as plain
        // numbers.
        const QImage glyph = QImage(art).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(glyph.isNull());

        // Wherever the glyph lies, its opaque pixels must come out exact.
        const auto exactAt = [&](int x0, int y0) {
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x) {
                    const QRgb want = glyph.pixel(x, y);
                    // Through any pixel that is not fully opaque the button's face shows, so its
                    // colour cannot be predicted from the glyph alone.
                    if (qAlpha(want) != 255)
                        continue;
                    // d counts the four pixels of a square: 0 to 3 give the offsets (0,0), (1,0),
                    // (0,1) and (1,1). With the glyph at x0 = 5, its column 3 covers the drawn
                    // columns 16 and 17.
                    for (int d = 0; d < 4; ++d)
                        if (drawn.pixel(2 * (x0 + x) + d % 2, 2 * (y0 + y) + d / 2) != want)
                            return false;
                }
            return true;
        };
        bool found = false;
        // Tries each position at which the whole glyph fits inside the button and stops at the
        // first match, so the test does not depend on how the button places it.
        for (int y0 = 0; !found && y0 + glyph.height() <= b.height(); ++y0)
            for (int x0 = 0; !found && x0 + glyph.width() <= b.width(); ++x0)
                found = exactAt(x0, y0);
        EXPECT_TRUE(found) << "the glyph is not drawn pixel for pixel at 200 %";
    }
}
// WCAG's relative luminance and contrast ratio.
double Luminance(QRgb c)
{
    // Undoes the sRGB coding of one channel, since light adds up in linear values only. The curve
    // is a straight line near black and a power above it: 0 gives 0, 255 gives 1 and 128 about
    // 0.216.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0. Green counts the most and
    // blue the least: the navy (0,0,128) comes to about 0.016.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The brighter colour goes on top, so the order of the arguments does not matter. Results run from
// 1 for equal colours to 21 for black on white, 1.05 divided by 0.05.
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a widget's text with what lies behind it, from two
// pictures, with the text and without: the strongest of the pixels the text
// changes, against the same pixel without it (edges are blended by design).
// 0 when the text draws nothing.
double TextContrast(QWidget& w, const std::function<void(bool)>& showText)
{
    // Hides first and shows last, so the widget is left with its text in place.
    showText(false);
    const QImage without = w.grab().toImage();
    showText(true);
    const QImage with = w.grab().toImage();
    double best = 0;
    // Both pictures are compared point by point, which works only because hiding the text changes
    // neither the size nor the layout of the widget.
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, Contrast(with.pixel(x, y), without.pixel(x, y)));
    return best;
}

// Every text of the three windows, each with a way to hide it that moves
// nothing else: a button's text and the radio group's caption become a space,
// since an empty one moves the radio indicator, or the entries up.
struct TText {
    QString name;
    QWidget* widget;
    // Called with false to hide the text and with true to put back the one the widget had when the
    // list was made.
    std::function<void(bool)> show;
};

// Walks through all children of the three windows and picks a way of hiding by the widget's class.
// The functions keep bare pointers to the widgets, so the list must not be used once `app` is
// gone.
std::vector<TText> Texts(TVellumorWindows& app)
{
    std::vector<TText> texts;
    for (QWidget* window : {static_cast<QWidget*>(&app.VellumorForm), static_cast<QWidget*>(&app.passForm),
                            static_cast<QWidget*>(&app.AboutForm)})
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Asks whether the widget would be visible if its window were shown, so it works on
            // windows that are still hidden.
            if (!w->isVisibleTo(window)) // the file dialogs' parts among them
                continue;
            // Widgets without an object name are reported under their class, so that a failure
            // still points somewhere.
            const QString name = window->objectName() + "." +
                                 (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
            // The original text is captured by value, because hiding overwrites it in the widget.
            // The entries of the radio group are buttons and come up on their own, apart from the
            // group's caption.
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
                texts.push_back({name, w, [label, text = label->text()](bool on) { label->setText(on ? text : ""); }});
            else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
                texts.push_back(
                    {name, w, [button, text = button->text()](bool on) { button->setText(on ? text : " "); }});
            else if (auto* group = qobject_cast<TVlmRadioGroup*>(w))
                texts.push_back(
                    {name, w, [group, text = group->caption()](bool on) { group->setCaption(on ? text : " "); }});
            else if (auto* banner = qobject_cast<TVlmSecretPanel*>(w); banner && banner->active())
                texts.push_back(
                    {name, w, [banner, text = banner->text()](bool on) { banner->setText(on ? text : ""); }});
            else if (auto* box = qobject_cast<TVlmEdit*>(w); box && box->passwordChar().isEmpty()) {
                // An edit box counts twice, for its placeholder and for typed text, as the two
                // have colours of their own. Clearing the box first is what lets the placeholder
                // show.
                texts.push_back({name + " placeholder", w, [box](bool on) {
                                     box->clear();
                                     box->setPlaceholderText(on ? box->emptyValue() : "");
                                 }});
                // The placeholder is emptied as well, or it would appear in the picture that
                // should hold no text.
                texts.push_back({name + " text", w, [box](bool on) {
                                     box->setPlaceholderText("");
                                     box->setText(on ? "/home/user/report.odt" : "");
                                 }});
            }
        }
    return texts;
}

// The windows keep their light design whatever the desktop's theme, and
// their texts stay readable on it: at least 4.5:1, as for body text.
TEST_F(GuiTest, EveryTextIsReadableInLightAndDarkThemes)
{
    QPalette dark;
    for (auto [role, colour] : {std::pair{QPalette::Window, QColor(0x35, 0x35, 0x35)},
                                {QPalette::WindowText, QColor(Qt::white)},
                                {QPalette::Base, QColor(0x2a, 0x2a, 0x2a)},
                                {QPalette::Text, QColor(Qt::white)},
                                {QPalette::Button, QColor(0x35, 0x35, 0x35)},
                                {QPalette::ButtonText, QColor(Qt::white)},
                                {QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90)}})
        dark.setColor(role, colour);
    // Kept to serve as the light case and to be put back at the end, because the palette belongs
    // to the whole application.
    const QPalette light = QApplication::palette();
    for (const auto& [theme, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(theme);
        // Set before the windows are made, as it would be when the program starts on such a
        // desktop.
        QApplication::setPalette(palette);
        TVellumorWindows app({});
        // Part of the banner's text in view.
        auto& banner = Child<TVlmSecretPanel>(app.VellumorForm, MainControls::Banner);
        // One pixel per step, so the text now reaches from the right edge to the middle of the
        // panel.
        for (int i = 0; i < banner.contentsRect().width() / 2; ++i)
            banner.Step();
        const auto texts = Texts(app);
        // Without this an empty list would let the loop below pass with nothing checked.
        ASSERT_FALSE(texts.empty());
        for (const auto& text : texts)
            EXPECT_GE(TextContrast(*text.widget, text.show), 4.5) << text.name.toStdString();
    }
    QApplication::setPalette(light);
}

// Drags `data` over the widget and drops it there, as the desktop does;
// true when the drop was taken. `taken` gets the action it was taken as.
bool Drop(QWidget& target, const QMimeData& data, Qt::DropActions offered = Qt::CopyAction,
          Qt::DropAction* taken = nullptr)
{
    // The centre of the widget; for the form itself the event goes directly to the form, whatever
    // child lies at that point.
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A refused enter ends the drag for this widget. No drop is sent then, and `taken` keeps the
    // value the caller gave it.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    // Read after the event has been handled, because the widget may have chosen another action
    // than the one proposed.
    if (taken)
        *taken = drop.dropAction();
    return drop.isAccepted();
}

// The caller owns the result and wraps it in a unique_ptr; the drop events merely point to it, so
// it must outlive them.
QMimeData* Urls(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// The address a file manager gives a file, whatever the bytes of its name.
QUrl FileUrl(const QByteArray& nativeName) { return QUrl::fromEncoded("file://" + nativeName.toPercentEncoding("/")); }

TEST_F(GuiTest, ADroppedLocalFileNamesTheInputOrTheOutputAndNothingElseIsTaken)
{
    WriteAll(Path("dropped.txt"), {'x'});
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    auto& input = Child<TVlmEdit>(form, MainControls::InputBox);
    auto& output = Child<TVlmEdit>(form, MainControls::OutputBox);
    const std::unique_ptr<QMimeData> file(Urls({QUrl::fromLocalFile(Path("dropped.txt"))}));

    const struct {
        QWidget* target;
        TVlmEdit* named;
    } targets[] = {{&form, &input}, {&input, &input}, {&output, &output}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.target->objectName().toStdString());
        input.setText("kept");
        output.setText("kept");
        EXPECT_TRUE(Drop(*t.target, *file));
        EXPECT_EQ(t.named->text(), Path("dropped.txt"));
        EXPECT_EQ((t.named == &input ? output : input).text(), "kept");
        EXPECT_EQ(t.named == &input ? form.InputName() : form.OutputName(), Native(Path("dropped.txt")));
    }
    // An input dropped with the output box empty names the output too.
    output.setText("");
    EXPECT_TRUE(Drop(input, *file));
    EXPECT_EQ(output.text(), Path("dropped.txt.vlm"));
    EXPECT_EQ(form.OutputName(), Native(Path("dropped.txt.vlm")));

    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(QUrl::fromLocalFile(Path("dropped.txt")).toString());
    const std::pair<const char*, std::unique_ptr<QMimeData>> refused[] = {
        {"text", std::move(text)},
        {"web address", std::unique_ptr<QMimeData>(Urls({QUrl("https://www.vellumor.example/file.txt")}))},
        {"another host", std::unique_ptr<QMimeData>(Urls({QUrl("file://server/share/file.txt")}))},
        {"folder", std::unique_ptr<QMimeData>(Urls({QUrl::fromLocalFile(dir.path())}))},
        {"two files", std::unique_ptr<QMimeData>(
                          Urls({QUrl::fromLocalFile(Path("dropped.txt")), QUrl::fromLocalFile(Path("dropped.txt"))}))},
    };
    for (const auto& [what, data] : refused)
        for (QWidget* target :
             {static_cast<QWidget*>(&form), static_cast<QWidget*>(&input), static_cast<QWidget*>(&output)}) {
            SCOPED_TRACE(std::string(what) + " on " + target->objectName().toStdString());
            input.setText("kept");
            output.setText("kept");
            EXPECT_FALSE(Drop(*target, *data));
            EXPECT_EQ(input.text(), "kept");
            EXPECT_EQ(output.text(), "kept");
        }
}

// A Latin-1 name is no valid UTF-8: the box can only show it approximately,
// yet the run opens and writes the files of exactly that name.
// A drop offered as a move (a file manager's default) is taken as a copy,
// or a link where that is all it offers: the source never deletes its file.
TEST_F(GuiTest, DropsAreTakenAsACopyNeverAMove)
{
    TVellumorWindows app({});
    TVellumorForm& form = app.VellumorForm;
    WriteAll(Path("kept.txt"), {'a'});
    const std::unique_ptr<QMimeData> file(Urls({FileUrl(NativePath("kept.txt"))}));
    // Copy is preferred, link comes next, and an offer of nothing but a move is refused. After a
    // move, the source would delete its file.
    const struct {
        Qt::DropActions offered;
        bool taken;
        Qt::DropAction as;
    } cases[] = {
        {Qt::MoveAction | Qt::CopyAction, true, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, true, Qt::LinkAction},
        {Qt::MoveAction, false, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        for (QWidget* target :
             {static_cast<QWidget*>(&form), static_cast<QWidget*>(&Child<TVlmEdit>(form, MainControls::OutputBox))}) {
            Qt::DropAction as = Qt::IgnoreAction;
            EXPECT_EQ(Drop(*target, *file, c.offered, &as), c.taken) << int(c.offered);
            // A refused drop sets no action, so there is nothing to compare for that row.
            if (c.taken) {
                EXPECT_EQ(as, c.as) << int(c.offered);
            }
        }
    }
}

TEST_F(GuiTest, NamesThatAreNotUtf8ReachTheFilesFromTheCommandLineAndDrops)
{
    // Thirteen bytes, one block of eight and five more, with the Latin-1 byte \xe9 in the contents
    // as well as in the names.
    const std::vector<char> plain{'c', 'a', 'f', '\xe9', ' ', 'a', 'u', ' ', 'l', 'a', 'i', 't', '\n'};
    // The temporary folder cannot remove names it cannot spell.
    const auto removeFiles = qScopeGuard([this] {
        for (const char* name : {"caf\xe9.txt", "caf\xe9.vlm", "caf\xe9.back"})
            std::remove(NativePath(name).constData());
    });
    WriteAll(NativePath("caf\xe9.txt"), plain);
    TVellumorWindows app({NativePath("caf\xe9.txt")});
    TVellumorForm& form = app.VellumorForm;
    // The byte that is no valid UTF-8 is shown as U+FFFD. Were the file opened by this text, it
    // would not be found.
    EXPECT_TRUE(Child<TVlmEdit>(form, MainControls::InputBox).text().endsWith("caf\uFFFD.txt"));
    auto& output = Child<TVlmEdit>(form, MainControls::OutputBox);
    // The temporary unique_ptr lives until the end of the statement, by which time Drop() has
    // returned.
    EXPECT_TRUE(Drop(output, *std::unique_ptr<QMimeData>(Urls({FileUrl(NativePath("caf\xe9.vlm"))}))));

    QString title, text;
    script.Then(TypePassphrase("lait")).Then(TypePassphrase("lait")).ThenMessage(&title, &text);
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(text, "File encrypted sucessfully.");
    const std::vector<char> sealed = ReadAll(NativePath("caf\xe9.vlm"));
    EXPECT_EQ(sealed.size(), plain.size());
    EXPECT_NE(sealed, plain);

    // The names for the way back come from drops alone: one on the form for the input, one on the
    // box for the output.
    EXPECT_TRUE(Drop(form, *std::unique_ptr<QMimeData>(Urls({FileUrl(NativePath("caf\xe9.vlm"))}))));
    EXPECT_TRUE(Drop(output, *std::unique_ptr<QMimeData>(Urls({FileUrl(NativePath("caf\xe9.back"))}))));
    script.Then(TypePassphrase("lait")).ThenMessage(&title, &text);
    Click(form, MainControls::Decrypt);
    EXPECT_EQ(text, "File decrypted sucessfully.");
    // Equal contents under the exact byte names show that both runs used the real names and not
    // the displayed ones.
    EXPECT_EQ(ReadAll(NativePath("caf\xe9.back")), plain);
}

// The designed sizes assume the designed fonts; with the ones this system
// has instead, no text may be cut off.
TEST_F(GuiTest, EveryTextFitsItsPlaceWithTheSystemsFonts)
{
    TVellumorWindows app({});
    // The About box normally gets its title when it is opened; here it is shown directly, so the
    // title is set by hand for its width to be measured.
    app.AboutForm.SetTitle(app.VellumorForm.windowTitle());
    for (QWidget* window : {static_cast<QWidget*>(&app.VellumorForm), static_cast<QWidget*>(&app.passForm),
                            static_cast<QWidget*>(&app.AboutForm)}) {
        // Shown before measuring, so that the final fonts and sizes are in place.
        window->show();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const bool hasText =
                (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
                (qobject_cast<QAbstractButton*>(w) && !static_cast<QAbstractButton*>(w)->text().isEmpty());
            if (!hasText || !w->isVisibleTo(window))
                continue;
            // sizeHint() is the room the widget asks for with its current font; a smaller width
            // would cut its text.
            EXPECT_LE(w->sizeHint().width(), w->width())
                << window->objectName().toStdString() << "." << w->objectName().toStdString() << " \""
                << w->property("text").toString().toStdString() << "\"";
        }
        window->hide();
    }
}

// A run longer than a second (here at once) shows its progress; Cancel stops
// it and leaves the output that was there, with no temporary file beside it.
TEST_F(GuiTest, ALongRunShowsItsProgressAndCancelKeepsTheOldOutput)
{
    // Set before the command runs, so that the progress window does not wait for its usual second.
    qputenv("VELLUMOR_PROGRESS_DELAY_MS", "0");
    WriteAll(Path("old.bin"), {'o', 'l', 'd'});
    WriteAll(Path("big.bin"), {});
    // Only the length is set: the file reads as 1 GiB of zero bytes without their being written,
    // and is large enough for the run still to be going when Cancel is pressed.
    std::filesystem::resize_file(Native(Path("big.bin")), std::uintmax_t(1) << 30); // cancelled long before its end
    TVellumorWindows app({NativePath("big.bin")});
    TVellumorForm& form = app.VellumorForm;
    Child<TVlmEdit>(form, MainControls::OutputBox).setText(Path("old.bin"));

    QString question, title, label;
    // A value no progress can have, so it shows when the step was not reached.
    int value = -1;
    script.ThenQuestion(&question, true)
        .Then(TypePassphrase("long"))
        .Then(TypePassphrase("long"))
        .Then([&](QWidget* w) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
            title = dialog->windowTitle();
            label = dialog->labelText();
            value = dialog->value();
            // Takes the first push button it finds, and the check of its caption makes sure that
            // this is Cancel.
            auto* cancel = dialog->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), "Cancel");
            cancel->click();
        });
    Click(form, MainControls::Encrypt);
    EXPECT_EQ(title, "Encrypting");
    // The total is 2 to the power of 30 bytes, shown as 1.00 GiB; "left" belongs to the estimate
    // of the remaining time.
    EXPECT_TRUE(label.contains(" of 1.00 GiB") && label.contains("left")) << label.toStdString();
    EXPECT_GT(value, 0);
    EXPECT_EQ(ReadAll(Path("old.bin")), std::vector<char>({'o', 'l', 'd'}));
    // Neither a partial output nor a hidden temporary file may be left beside the two files the
    // test made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"big.bin", "old.bin"}));
    // The environment is shared by the whole process, so later tests should find the usual delay
    // again.
    qunsetenv("VELLUMOR_PROGRESS_DELAY_MS");
}

// How a child process that runs `body` ends: its exit status or signal, and
// what it wrote to the pipe it is given.
struct TChildEnd {
    // The starting values mean "did not exit by itself" and "was not ended by a signal";
    // RunChild() replaces the one that applies.
    int exitCode = -1, signal = 0;
    std::string said;
};

// Forks, so that a signal which ends the program ends just the child. The child gets a copy of the
// test's state, and what it learns comes back through the pipe alone.
TChildEnd RunChild(const std::function<void(int pipe)>& body)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        // Leaves without running exit handlers or destructors and without flushing copied output
        // buffers; all of these belong to the parent's test run.
        std::_Exit(0);
    }
    ::close(fds[1]);
    TChildEnd end;
    char c;
    // Reads until the child's end of the pipe closes, which happens when it exits and also when a
    // signal ends it. That works because the parent has closed its own copy of the writing end.
    // Reading comes before waiting, so a full pipe cannot block the child.
    while (::read(fds[0], &c, 1) == 1)
        end.said += c;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return end;
}

// SIGTERM in the middle of a pass stops the pass (whose output is then
// removed, as on Cancel) and only then ends the program by the signal; out of
// a pass, and for a signal the program was started to ignore, nothing changes.
TEST_F(GuiTest, TerminationDuringAPassWaitsForItToStopAndRemoveItsOutput)
{
    QWidget owner;
    // The body of a child: one pass with the signal raised between two progress reports, writing
    // down what each report answered.
    const auto pass = [&owner](int pipe) {
        InstallTerminationHandlers();
        TJobProgressDialog progress(owner, "Encrypting");
        // Writes straight to the pipe with no buffer in between, so the words said before a signal
        // are not lost with the process.
        const auto say = [pipe](const char* what) { (void)!::write(pipe, what, std::strlen(what)); };
        say(progress.Progress(0, 100) ? "going " : "stopped ");
        // raise() returns once the signal has been handled, so the next Progress() call is the
        // first that can know of it.
        std::raise(SIGTERM);
        say(progress.Progress(50, 100) ? "going " : "stopped ");
        // In a pass that was told to stop, this is where the program ends by the signal, so
        // "ended" is written only when no signal was taken.
        progress.Ended();
        say("ended");
    };
    const TChildEnd inPass = RunChild(pass);
    EXPECT_EQ(inPass.said, "going stopped ");
    // Ending by the signal itself, not by an exit code, lets whoever started the program see why
    // it stopped.
    EXPECT_EQ(inPass.signal, SIGTERM);

    // With no pass to wait for, the signal ends the program at once, before "alive" can be
    // written.
    const TChildEnd idle = RunChild([](int pipe) {
        InstallTerminationHandlers();
        std::raise(SIGTERM);
        (void)!::write(pipe, "alive", 5);
    });
    EXPECT_EQ(idle.said, "");
    EXPECT_EQ(idle.signal, SIGTERM);

    const TChildEnd ignored = RunChild([&pass](int pipe) {
        // Set before the handlers are installed, the way a parent such as nohup leaves a signal
        // ignored. Installing them must respect that, so the pass goes through to its end.
        std::signal(SIGTERM, SIG_IGN);
        pass(pipe);
    });
    EXPECT_EQ(ignored.said, "going going ended");
    // 0 comes from the _Exit(0) in RunChild(), which is reached only when the body returns.
    EXPECT_EQ(ignored.exitCode, 0);
}

} // namespace
