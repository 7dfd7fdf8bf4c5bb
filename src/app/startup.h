// Start-up: the application's settings, then its three windows in order.
#pragma once

#include <QByteArrayList>

#include "app/aboutform.h"
#include "app/mainwindow.h"
#include "app/passform.h"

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
