// A label that reports clicks and carries a hint text that is never shown
// as a tool tip. Given a focus policy it is a link the keyboard reaches too:
// Enter or Space click it, and it shows a focus mark.
#pragma once

#include <QLabel>

class TVlmLabel final : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString hint READ hint WRITE setHint)

public:
    explicit TVlmLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    QString hint() const { return hint_; }
    void setHint(const QString& hint) { hint_ = hint; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString hint_;
};
