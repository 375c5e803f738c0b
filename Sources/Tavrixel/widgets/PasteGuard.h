#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;

namespace tvx {

class SerialWorker;

// A paste never holds the window, whatever the program that holds the
// clipboard does. On X, Qt reads another program's clipboard on the window's
// thread and waits up to 5 s for each of its three questions; a program that
// never answers froze the window (and the phone's actions) for 15 s. Here a
// paste into a text field (its key, the field's menu, the middle button) is
// read off the window's thread (`X11Clipboard`) and put into the field when
// it comes; an owner silent for a second leaves the field as it was and a
// note under it says the paste did not come. The fields' menus are made here,
// with Qt's own entries, since Qt's asks the clipboard before it opens. Off
// X (and while the clipboard is the program's own) Qt's paste stays.
class PasteGuard final : public QObject {
    Q_OBJECT
public:
    // How long the owner may stay silent before the paste is given up.
    static constexpr int quietMs = 1000;

    // Every text field of the application, made now or later, when the
    // application runs on X.
    static void guardApplication();
    // Every text field, reading the clipboard of `display`, whatever the
    // application runs on (tests).
    static void guardApplication(const QByteArray &display);

    static QString notCameText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PasteGuard();
    ~PasteGuard() override;
    static PasteGuard &shared();

    enum class From { clipboard, selection };
    void paste(QWidget *field, From from);
    void put(QWidget *field, const QString &text);
    QMenu *menuFor(QWidget *field);

    QByteArray display_;
    bool guarding_ = false;
    std::unique_ptr<SerialWorker> reader_; // "tavrixel.colar"
};

} // namespace tvx
