// A flat one-line edit box whose grey placeholder reads as the empty text,
// with an optional character shown in place of every typed one.
#pragma once

#include <QLineEdit>
#include <QString>
#include <memory>

class QStyle;

class TVlmEdit final : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString emptyValue READ emptyValue WRITE setEmptyValue)
    Q_PROPERTY(QString passwordChar READ passwordChar WRITE setPasswordChar)

public:
    explicit TVlmEdit(QWidget* parent = nullptr);
    ~TVlmEdit() override;

    QString emptyValue() const { return emptyValue_; }
    void setEmptyValue(const QString& value);
    QString passwordChar() const { return passwordChar_; }
    // One character masks the text; an empty string shows it.
    void setPasswordChar(const QString& c);

    // What the user entered: the text, or "" while the box shows its
    // placeholder (text() gives the placeholder then).
    QString EnteredText() const;

signals:
    // Before the box's own handling of the key.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString emptyValue_;
    QString passwordChar_;
    std::unique_ptr<QStyle> maskStyle_;
};
