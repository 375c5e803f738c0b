#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace tvx {

// A multi-line text field that takes only plain text from a paste or a drop.
// Qt's own insert asks the clipboard for its list of formats and reads past
// the end of an empty one: the X clipboard answers with none when its owner
// went away or did not answer, and the program died. Here only the plain
// text is asked for; a paste that brings none leaves the field as it was.
class PlainTextField final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextField(QWidget *parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace tvx
