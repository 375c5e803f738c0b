#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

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
// note under it says the paste did not come. One paste has one deadline from
// its key, whatever the owner does (one that sends a byte now and then held
// every later paste for minutes); a newer paste gives the older one up; a
// paste lands only in its field, where the cursor was at its key, and only
// while the field's text is as it was then: else the field is left as it is
// and says the paste did not come. The fields' menus are made here,
// with Qt's own entries, since Qt's asks the clipboard before it opens. Off
// X (and while the clipboard is the program's own) Qt's paste stays.
class PasteGuard final : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // How long the owner may stay silent before the paste is given up.
    static constexpr int quietMs = 1000;
    // How long one paste may take from its key to its text, in all.
    static constexpr int deadlineMs = 2000;

    // Every text field of the application, made now or later, when the
    // application runs on X.
    static void guardApplication();
    // Every text field, reading the clipboard of `display`, whatever the
    // application runs on (tests).
    static void guardApplication(const QByteArray &display);

    static QString notCameText();
    // The clock the deadlines are read on (tests move it on).
    static void setClock(std::function<Clock::time_point()> clock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PasteGuard();
    ~PasteGuard() override;
    static PasteGuard &shared();

    enum class From { clipboard, selection };
    // Where a paste was asked: the field, its text and its cursor then.
    struct Place {
        QPointer<QWidget> field;
        QString text;
        int anchor = 0;
        int position = 0;
    };
    static Place placeIn(QWidget *field);
    static bool stillAt(const Place &place);
    void paste(QWidget *field, From from);
    void land(const Place &place, const QString &text);
    static void put(QWidget *field, const QString &text);
    QMenu *menuFor(QWidget *field);

    QByteArray display_;
    bool guarding_ = false;
    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
    quint64 latest_ = 0;           // the newest paste's number
    std::stop_source reading_;     // the newest paste's reading
    std::unique_ptr<SerialWorker> reader_; // "tavrixel.colar"
};

} // namespace tvx
