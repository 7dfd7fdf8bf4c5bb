// Start-up: the application's settings, then its three windows in order.
#pragma once

#include <QApplication>
#include <QByteArrayList>

#include <memory>
#include <optional>

#include "app/aboutform.h"
#include "app/mainwindow.h"
#include "app/passform.h"

// The options answered without a window, each the only argument: --help,
// --version and --remove-entries. The exit status when the command line is
// one of them; nothing when it is for the window.
std::optional<int> RunOptionWithoutWindow(int& argc, char** argv);

// The application, or a line on standard error and exit status 1 where no
// window can open (no display): Qt itself would abort with a page about its
// plugins.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);

// Title, icon and fonts, before any window exists.
void SetUpApplication();

struct TVellumorWindows {
    // `arguments` excludes the program's name; they are the bytes the
    // system passed, file names in the file system's own encoding.
    explicit TVellumorWindows(const QByteArrayList& arguments);

    TVellumorForm VellumorForm;
    TpassForm passForm;
    TAboutForm AboutForm;
};
