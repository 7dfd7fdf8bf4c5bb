/*
 * Switches the placeholder with the focus and masks typed text through a private proxy style. A
 * widget does not own the style set on it, so the box holds it and detaches it before freeing it.
 */
#include "app/widgets/vlmedit.h"

#include <QKeyEvent>
#include <QProxyStyle>

namespace {

// The widget style decides the masking character; this one substitutes ours.
class TMaskStyle final : public QProxyStyle {
public:
    explicit TMaskStyle(QChar mask) : mask_(mask) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask_.unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QChar mask_;
};

} // namespace

TVlmEdit::TVlmEdit(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

TVlmEdit::~TVlmEdit()
{
    // Back to the application style before ours is freed.
    if (maskStyle_)
        setStyle(nullptr);
}

void TVlmEdit::setEmptyValue(const QString& value)
{
    emptyValue_ = value;
    // While the box has focus the value is only remembered; focusOutEvent shows it later.
    setPlaceholderText(hasFocus() ? QString() : value);
}

void TVlmEdit::setPasswordChar(const QString& c)
{
    // Only the first character counts: "#*" masks with "#".
    passwordChar_ = c.left(1);
    if (passwordChar_.isEmpty()) {
        setEchoMode(Normal);
        if (maskStyle_)
            setStyle(nullptr);
        maskStyle_.reset();
        return;
    }
    auto style = std::make_unique<TMaskStyle>(passwordChar_.front());
    setStyle(style.get());
    // The old style is freed here, after the new one has taken its place on the widget.
    maskStyle_ = std::move(style);
    setEchoMode(Password);
}

QString TVlmEdit::EnteredText() const { return text() == emptyValue_ ? QString() : text(); }

void TVlmEdit::focusInEvent(QFocusEvent* e)
{
    // The placeholder shows only while the box is empty and unfocused.
    setPlaceholderText(QString());
    QLineEdit::focusInEvent(e);
}

void TVlmEdit::focusOutEvent(QFocusEvent* e)
{
    setPlaceholderText(emptyValue_);
    QLineEdit::focusOutEvent(e);
}

void TVlmEdit::keyPressEvent(QKeyEvent* e)
{
    // Emitted first, so a directly connected slot still sees the text without this key.
    emit keyDown(e->key(), e->modifiers());
    QLineEdit::keyPressEvent(e);
}
