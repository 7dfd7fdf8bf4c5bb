// The frame the program's windows share: a title bar with only a close
// button, and a size that cannot change.
#pragma once

class QWidget;

void UseToolWindowFrame(QWidget& window);
void CentreOnScreen(QWidget& window);
// Fonts the windows are designed with, mapped to what the system has.
void InstallFontSubstitutes();
