#pragma once

#include <QPushButton>

namespace tvx {

// A push button whose text may be long (a club's official name): it asks for
// its whole text's width, takes less where its row has less, and then draws
// the text cut with "…" and tells it whole in its tooltip. `text()` stays
// the whole text, up to what a line can ever show (`shown::room`).
class ElidedButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedButton(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    int textWidth() const;
    void updateTip();
};

} // namespace tvx
