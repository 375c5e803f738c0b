#pragma once

#include <QLayout>
#include <QList>

namespace tvx {

// A row of controls at their own size, left to right, that goes on in a new
// line where the next one would pass the right edge: a narrow column shows
// every button whole instead of scrolling sideways. A control aligned right
// (setAlignment) and those after it on its line keep to the line's right end.
class FlowRow final : public QLayout {
public:
    explicit FlowRow(QWidget *parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The height the items take in `rect`; places them when `place`.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items_;
};

} // namespace tvx
