#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace tvx {

// Who may drive the show over the network: requests from a foreign web page
// are refused, and an address that keeps guessing the PIN waits longer and
// longer between guesses, so trying every four-digit PIN takes days while
// other addresses are not slowed.
class ControlAccess final {
public:
    // Wrong PINs an address may send before it has to wait.
    static constexpr int freeGuesses = 5;
    // The longest wait between two guesses, in seconds.
    static constexpr double longestWait = 60.0;

    // Seconds of a steady clock; the system's when none is given.
    explicit ControlAccess(std::function<double()> clock = {});

    // A request whose Origin names another site than the one it was sent to
    // (a browser page elsewhere); no Origin at all is a control surface or curl.
    static bool foreignOrigin(const QString &origin, const QString &host);
    // Equal texts, compared in a time that does not tell how much of a guess was right.
    static bool samePin(const QString &given, const QString &pin);

    // With a PIN set: whether "_pin" or "pin" of the request is it. An address
    // still waiting is refused without a look. Only a new guess counts: a page
    // polling with no PIN, or again with the one just refused, tries nothing,
    // and must not lock out the operator about to type the right one.
    bool pinAccepted(const QString &pin, const QHash<QString, QString> &params, const QString &peer);
    // Seconds `peer` must still wait before its next guess is looked at.
    double waitFor(const QString &peer) const;

private:
    struct Guesses {
        int wrong = 0;
        double until = 0;  // no guess is looked at before this time
        size_t last = 0;   // the last wrong guess, hashed
    };
    void forgetOld(double now);

    std::function<double()> clock_;
    QHash<QString, Guesses> guesses_;
};

} // namespace tvx
