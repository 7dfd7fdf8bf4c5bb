// Start-up: the application's settings, then its three windows in order.
#pragma once

#include <QStringList>

#include "app/aboutform.h"
#include "app/mainwindow.h"
#include "app/passform.h"

// Title, icon and fonts, before any window exists.
void SetUpApplication();

struct TVellumorWindows {
    // `arguments` excludes the program's name.
    explicit TVellumorWindows(const QStringList& arguments);

    TVellumorForm VellumorForm;
    TpassForm passForm;
    TAboutForm AboutForm;
};
