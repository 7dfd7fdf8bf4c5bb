#include "app/startup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/termination.h"
#include "app/widgets/vlmwindow.h"
#include "desktop/fileentries.h"
#include "platform/process.h"

namespace {

const char* const Usage = "Usage: vellumor [FILE]\n"
                          "       vellumor --remove-entries | --help | --version\n"
                          "Opens the window that encrypts or decrypts a file under a pass phrase;\n"
                          "FILE, when it is the only argument, becomes the input.\n"
                          "\n"
                          "  --remove-entries  remove the file managers' entries this program wrote\n"
                          "                    for you, and say which\n"
                          "  --help            show this help\n"
                          "  --version         show the version\n"
                          "\n"
                          "vellumor-cli(1) does the same on the command line.\n";

int RemoveEntries(int& argc, char** argv)
{
    const QCoreApplication core(argc, argv); // for the program's own path
    bool failed = false;
    for (const desktop::TEntryNote& note :
         desktop::RemoveUserEntries(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString())) {
        (note.failed ? std::cerr : std::cout) << "vellumor: " << note.text << '\n';
        failed = failed || note.failed;
    }
    return failed ? 1 : 0;
}

// What Qt says about its display and plugins while the application starts:
// held back, and shown only when the start goes on.
std::vector<std::pair<std::string, std::string>> heldMessages;
QtMessageHandler qtHandler = nullptr;

// The display the start was meant for, as Qt picks it.
std::string DisplayNamed()
{
    for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            return std::string(variable) + "=" + value;
    return {};
}

void HoldPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string category = context.category ? context.category : "";
    if (type == QtFatalMsg) {
        const std::string display = DisplayNamed();
        std::fputs(display.empty() ? "vellumor: no display to open the window on (DISPLAY is not set)\n"
                                   : ("vellumor: cannot open the window (" + display + ")\n").c_str(),
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (category.rfind("qt.qpa", 0) == 0)
        heldMessages.emplace_back(category, message.toStdString());
    else
        qtHandler(type, context, message);
}

} // namespace

std::optional<int> RunOptionWithoutWindow(int& argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    const std::string option = argv[1];
    if (option != "--help" && option != "--version" && option != "--remove-entries")
        return std::nullopt;
    if (argc > 2) {
        std::cerr << "vellumor: " << option << " takes no other argument\n" << Usage;
        return 2;
    }
    if (option == "--help")
        std::cout << Usage;
    else if (option == "--version")
        std::cout << "vellumor " VELLUMOR_VERSION "\n";
    else
        return RemoveEntries(argc, argv);
    return std::cout.flush() ? 0 : 1;
}

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv)
{
    qtHandler = qInstallMessageHandler(HoldPlatformMessages);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtHandler);
    for (const auto& [category, message] : heldMessages)
        std::cerr << category << ": " << message << '\n';
    heldMessages.clear();
    return app;
}

void SetUpApplication()
{
    QApplication::setApplicationName("Vellumor");
    QGuiApplication::setDesktopFileName("vellumor");
    QApplication::setWindowIcon(QIcon(":/vellumor/vellumor.png"));
    InstallFontSubstitutes();
    InstallTerminationHandlers();
    ProtectProcessMemory();
}

TVellumorWindows::TVellumorWindows(const QByteArrayList& arguments) : VellumorForm(arguments)
{
    VellumorForm.UseDialogs(passForm, AboutForm);
}
