#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace tvx {

// A short note under a text field that a paste was cut to what the field
// holds. It floats over the field's window (it widens no column), lets
// clicks through, and goes by itself a few seconds later.
class CutNotice final : public QLabel {
    Q_OBJECT
public:
    static constexpr int shownMs = 6000;

    // Shows the note for `field`, which holds at most `room` characters.
    static void show(QWidget *field, int room);
    // Shows `text` under `field`: another word about what came into it.
    static void show(QWidget *field, const QString &text);
    // The note over `window`, shown or not; none before the first cut.
    static CutNotice *over(const QWidget *window);
    static QString message(int room);

    QWidget *field() const { return field_; }

private:
    explicit CutNotice(QWidget *window);
    void place();

    QPointer<QWidget> field_;
    QTimer timer_;
};

} // namespace tvx
