// A captioned frame of radio buttons laid out in columns, raised outer edge
// and lowered inner edge, whose entries can be deleted.
#pragma once

#include <QButtonGroup>
#include <QList>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QRadioButton;

class TVlmRadioGroup final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit TVlmRadioGroup(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QStringList items() const;
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int columns);
    // -1 when no entry is selected.
    int itemIndex() const;
    void setItemIndex(int index);

    // Removes one entry; the selection stays on the entry it was on, if any.
    void DeleteItem(int index);

    // Column of an entry; entries fill each column from the top, then the next.
    int ColumnOf(int index) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Arrange();
    void UpdateMargins();

    QString caption_;
    int columns_ = 1;
    QList<QRadioButton*> buttons_;
    QButtonGroup group_;
    QGridLayout* grid_;
};
