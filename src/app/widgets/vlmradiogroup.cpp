/*
 * Keeps three views of the same entries in step: buttons_ holds their order, group_ the exclusive
 * choice with ids equal to the positions, and grid_ the layout. Changes to the entries or columns
 * end in Arrange, which rebuilds the grid from buttons_. The caption is painted by hand over the
 * frame, so UpdateMargins reserves room for it when the caption or the font changes.
 */
#include "app/widgets/vlmradiogroup.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QRadioButton>
#include <stdexcept>
#include <string>

#include "app/widgets/vlmaccessible.h"
#include "app/widgets/vlmbevel.h"

TVlmRadioGroup::TVlmRadioGroup(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this))
{
    // Assistive technology sees the frame as what it is, a group named by
    // its caption, rather than a bare pane.
    UseAccessibleRole(*this, QAccessible::Grouping);
    grid_->setSpacing(0);
    UpdateMargins();
}

void TVlmRadioGroup::setCaption(const QString& caption)
{
    caption_ = caption;
    setAccessibleName(caption);
    UpdateMargins();
    update();
}

QStringList TVlmRadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton* b : buttons_)
        texts << b->text();
    return texts;
}

void TVlmRadioGroup::setItems(const QStringList& items)
{
    // Read before the buttons go. The position is restored, not the text; one past the new end
    // leaves nothing selected.
    const int selected = itemIndex();
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const QString& text : items) {
        auto* b = new QRadioButton(text, this);
        group_.addButton(b, int(buttons_.size()));
        buttons_ << b;
    }
    setItemIndex(selected);
    Arrange();
}

void TVlmRadioGroup::setColumns(int columns)
{
    columns_ = qMax(1, columns);
    Arrange();
}

int TVlmRadioGroup::itemIndex() const
{
    // With nothing checked the cast yields null, which is not in the list, so indexOf gives -1.
    return int(buttons_.indexOf(qobject_cast<QRadioButton*>(group_.checkedButton())));
}

void TVlmRadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < buttons_.size()) {
        buttons_[index]->setChecked(true);
        return;
    }
    // An exclusive group keeps its checked button; lift that for "none".
    if (QAbstractButton* b = group_.checkedButton()) {
        group_.setExclusive(false);
        b->setChecked(false);
        group_.setExclusive(true);
    }
}

void TVlmRadioGroup::DeleteItem(int index)
{
    if (index < 0 || index >= buttons_.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    // The remaining buttons are kept, so their place in the tab order is too.
    delete buttons_.takeAt(index);
    // Ids equal positions, so the entries after the gap move down by one.
    for (int i = 0; i < buttons_.size(); ++i)
        group_.setId(buttons_[i], i);
    Arrange();
}

int TVlmRadioGroup::ColumnOf(int index) const
{
    // Rounded up: 7 entries in 3 columns need 3 rows, so entry 3 opens column 1 and entry 6 column
    // 2.
    const int rows = (int(buttons_.size()) + columns_ - 1) / columns_;
    return rows == 0 ? 0 : index / rows;
}

void TVlmRadioGroup::Arrange()
{
    // Frees the layout items only; the buttons belong to this widget and are put back below.
    while (grid_->count() > 0)
        delete grid_->takeAt(0);
    const int rows = qMax(1, (int(buttons_.size()) + columns_ - 1) / columns_);
    for (int i = 0; i < buttons_.size(); ++i)
        grid_->addWidget(buttons_[i], i % rows, ColumnOf(i));
    // The grid never lowers its column count, so columns left from a wider arrangement get no
    // stretch.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
}

void TVlmRadioGroup::UpdateMargins()
{
    const int top = caption_.isEmpty() ? 4 : fontMetrics().height() + 1;
    grid_->setContentsMargins(6, top, 4, 3);
}

void TVlmRadioGroup::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        UpdateMargins();
    QWidget::changeEvent(e);
}

void TVlmRadioGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame's top edge runs through the middle of the caption: at a font height of 16 it lies
    // at 8.
    const int captionMiddle = caption_.isEmpty() ? 0 : fontMetrics().height() / 2;
    const QRect outer = rect().adjusted(0, captionMiddle, -1, -1);
    DrawVlmBevel(p, outer, true);
    DrawVlmBevel(p, outer.adjusted(1, 1, -1, -1), false);
    if (caption_.isEmpty())
        return;
    const QRect text = fontMetrics().boundingRect(caption_).translated(8, fontMetrics().ascent());
    // Covers the frame's line behind the caption, so it must come after the bevels and before the
    // text.
    p.fillRect(text.adjusted(-2, 0, 2, 0), palette().window());
    p.setPen(palette().windowText().color());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption_);
}
