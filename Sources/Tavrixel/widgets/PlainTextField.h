#pragma once

#include "core/TextRoom.h"

#include <QPlainTextEdit>

#include <algorithm>

class QMimeData;

namespace tvx {

// A multi-line text field that takes only plain text from a paste or a drop.
// Qt's own insert asks the clipboard for its list of formats and reads past
// the end of an empty one: the X clipboard answers with none when its owner
// went away or did not answer, and the program died. Here only the plain
// text is asked for; a paste that brings none leaves the field as it was.
// A paste or a drop that would take the field past `room()` characters is
// cut to fit, and a note under the field says so.
class PlainTextField final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextField(QWidget *parent = nullptr);

    int room() const { return room_; }
    void setRoom(int characters) { room_ = std::max(characters, 1); }
    // Puts `text` where the cursor is, cut to what the room leaves.
    void insertWithinRoom(const QString &text);
    // Shows `value` from the show, cut to the room without a word and
    // without telling the field's own change: a book read from a file is
    // never laid out whole. Nothing is done when the field shows it already.
    void follow(const QString &value);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int room_ = TextRoom::text;
};

} // namespace tvx
