#pragma once

#include <QWidget>

class QLabel;

namespace tvx {

// A small window for the time the program is not there yet or any more: while
// it ends with a recording still reaching its file, with the time left;
// and in a later start that waits for that program to end.
class FinishingWindow final : public QWidget {
    Q_OBJECT
public:
    FinishingWindow();
    // The ending program: "Finalizando a gravação…", at most `msLeft` more.
    void showTimeLeft(int msLeft);
    // The later start, until the program before it has let go of the data folder.
    void showWaitingForPrevious();

    QString text() const;

private:
    void showTexts(const QString &title, const QString &detail);

    QLabel *title_;
    QLabel *detail_;
};

} // namespace tvx
