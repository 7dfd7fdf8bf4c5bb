// A bevelled panel that, while active, scrolls one line of text across
// itself, one pixel per step, starting over once the text has passed.
#pragma once

#include <QFrame>
#include <QTimer>

class TVlmSecretPanel final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool active READ active WRITE setActive)
    Q_PROPERTY(int interval READ interval WRITE setInterval)

public:
    explicit TVlmSecretPanel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    bool active() const { return timer_.isActive(); }
    void setActive(bool active);
    // Milliseconds per step.
    int interval() const { return timer_.interval(); }
    void setInterval(int ms) { timer_.setInterval(ms); }

public slots:
    // Moves the text one pixel to the left; the timer calls this.
    void Step();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString text_;
    int offset_ = 0;
    QTimer timer_;
};
