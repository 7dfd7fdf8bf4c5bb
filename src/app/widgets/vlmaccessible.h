// The role assistive technology is told a widget plays, where its class
// alone says too little (a bare pane for a captioned group, say).
#pragma once

#include <QAccessible>

class QWidget;

// Takes effect for a widget not yet seen by assistive technology: call it
// while the widget is being built.
void UseAccessibleRole(QWidget& widget, QAccessible::Role role);
