// A graphic push button that takes no keyboard focus: bold navy caption that
// turns bold yellow under the mouse, an optional glyph, and a modal result
// that closes its dialog when clicked.
#pragma once

#include <QAbstractButton>

// The results a dialog ends with.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TVlmSpeedButton final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int modalResult READ modalResult WRITE setModalResult)

public:
    explicit TVlmSpeedButton(QWidget* parent = nullptr);

    int modalResult() const { return modalResult_; }
    void setModalResult(int result) { modalResult_ = result; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void CloseDialog();

    int modalResult_ = 0;
};
