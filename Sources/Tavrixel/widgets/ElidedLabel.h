#pragma once

#include <QLabel>
#include <QString>

namespace tvx {

// One line that never asks for more width than its place gives it: a text
// too long is drawn cut with "…" at the width it has, and the whole text (up
// to `tooltipRoom` characters) is its tooltip. `text()` stays the whole text.
// Laying out and drawing a cut line costs the same whatever the text's length.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    static constexpr int tooltipRoom = 500;

    explicit ElidedLabel(QWidget *parent = nullptr) : ElidedLabel(Qt::ElideRight, parent) {}
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return text(); }
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::TextElideMode mode_;
};

} // namespace tvx
