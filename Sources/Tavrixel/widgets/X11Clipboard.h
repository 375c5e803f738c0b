#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <stop_token>

namespace tvx {

// Reads the text of the X clipboard (or of the primary selection) on a
// connection of its own, giving up on an owner that stays silent. Qt's own
// reading waits up to 5 s on the window's thread for each thing it asks, and
// asks up to three times: a program that took the clipboard and never
// answers froze the window for 15 s. This one blocks only its caller, a
// thread of its own.
class X11Clipboard final {
public:
    enum class Selection { clipboard, primary };
    enum class Outcome {
        text,   // the owner gave its text (possibly empty)
        none,   // no owner, or one with no text to give
        silent, // the owner did not answer in time, or went away in the middle
        cancelled, // the caller gave the reading up (a newer paste)
    };
    struct Reading {
        Outcome outcome = Outcome::none;
        QString text;
    };

    // Blocks until the text came, the owner was silent for `quiet` (in a
    // long text sent in pieces, between two pieces), `within` passed since
    // the call (an owner that sends a byte now and then never holds its
    // reader longer), or `stop` was asked. `display` as DISPLAY names it. No
    // X server to reach counts as silent.
    static Reading read(const QByteArray &display, Selection selection, std::chrono::milliseconds quiet,
                        std::chrono::milliseconds within, std::stop_token stop = {});

    // The most this reads; a field takes far less.
    static constexpr qsizetype mostBytes = qsizetype(64) << 20;
};

} // namespace tvx
