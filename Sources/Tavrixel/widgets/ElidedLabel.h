#pragma once

#include <QLabel>

namespace tvx {

// A one-line text that shortens itself with "…" where it lacks room instead
// of widening its row; the whole text stays its text and its tooltip.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::TextElideMode mode_;
};

} // namespace tvx
