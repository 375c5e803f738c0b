#pragma once

#include <QLineEdit>

namespace tvx {

// A text field in a narrow column: while the operator is not typing in it, a
// text too long for it is drawn cut with "…" (not scrolled to its end), and
// the whole text is its tooltip. `text()` stays the whole text. It holds one
// line: tabs and line breaks pasted or set into it become spaces (through its
// validator, which a caller must not replace).
class ElidedLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLineEdit(QWidget *parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;
};

} // namespace tvx
