#pragma once

#include "core/TextRoom.h"

#include <QLineEdit>

namespace tvx {

// A text field in a narrow column: while the operator is not typing in it, a
// text too long for it is drawn cut with "…" (not scrolled to its end), and
// the whole text is its tooltip. `text()` stays the whole text. It holds one
// line: tabs and line breaks pasted or set into it become spaces (through its
// validator, which a caller must not replace). It holds at most `room()`
// characters: a paste past that is cut, and a note under the field says so.
class ElidedLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLineEdit(QWidget *parent = nullptr);

    int room() const { return room_; }
    void setRoom(int characters);

    // The text as drawn at the current width.
    QString shownText() const;
    // Shows `value` from the show, cut to the room without a word: a book
    // read from a file is never copied whole, and while the operator is not
    // typing the cut ends in "…". Nothing is done when the field shows it already.
    void follow(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;

    int room_ = TextRoom::line;
    // What follow() kept of a longer value, while the field still holds it.
    QString followedCut_;
};

} // namespace tvx
