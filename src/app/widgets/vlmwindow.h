// The frame the program's windows share: a title bar with only a close
// button, and a size that cannot change.
#pragma once

class QWidget;

void UseToolWindowFrame(QWidget& window);
// The windows keep their designed light background in every desktop theme,
// so their texts take fixed dark colours to match instead of the theme's.
void UseDesignedColours(QWidget& window);
// Centres the window on its screen when it is shown: every time, or only the
// first time.
enum class TCentring { FirstShow, EveryShow };
void CentreWhenShown(QWidget& window, TCentring when);
// Fonts the windows are designed with, mapped to what the system has.
void InstallFontSubstitutes();
