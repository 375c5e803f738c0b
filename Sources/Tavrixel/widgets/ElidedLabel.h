#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace tvx {

// One line (or up to `maxLines`, broken between words) that never asks for
// more width than its place gives it: a text too long is drawn cut with "…"
// at the width it has, and the whole text (up to `tooltipRoom` characters) is
// its tooltip. `text()` stays the whole text. Laying out and drawing a cut
// line costs the same whatever the text's length.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    static constexpr int tooltipRoom = 500;

    explicit ElidedLabel(QWidget *parent = nullptr) : ElidedLabel(Qt::ElideRight, parent) {}
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return text(); }
    // The text as drawn at the current width, its lines joined by '\n'.
    QString shownText() const;
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList linesAt(int width) const;

    Qt::TextElideMode mode_;
    int maxLines_ = 1;
};

} // namespace tvx
