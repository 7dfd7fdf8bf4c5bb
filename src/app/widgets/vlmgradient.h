// A background that runs from one colour at the top to another at the
// bottom in a fixed number of bands.
#pragma once

#include <QColor>
#include <QWidget>

class TVlmGradient final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor)
    Q_PROPERTY(int steps READ steps WRITE setSteps)

public:
    explicit TVlmGradient(QWidget* parent = nullptr);

    QColor startColor() const { return start_; }
    void setStartColor(const QColor& c)
    {
        start_ = c;
        update();
    }
    QColor endColor() const { return end_; }
    void setEndColor(const QColor& c)
    {
        end_ = c;
        update();
    }
    int steps() const { return steps_; }
    void setSteps(int steps)
    {
        steps_ = qMax(1, steps);
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor start_ = Qt::white;
    QColor end_ = QColor(192, 192, 192);
    int steps_ = 100;
};
