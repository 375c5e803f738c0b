#pragma once

#include <QCheckBox>

namespace tvx {

// A check box whose label wraps under itself where the column is narrower
// than the label's one line; the whole area, text included, toggles it.
class WrappingCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    // Where the label starts: past the box and its gap.
    int labelLeft() const;
    // The height of the first line, which the box is centred on.
    int lineHeight() const;
};

} // namespace tvx
