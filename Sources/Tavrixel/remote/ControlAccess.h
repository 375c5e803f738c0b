#pragma once

#include "remote/ControlServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

namespace tvx {

// Who may drive the show over the network: requests from a foreign web page,
// or sent to a name that is not this machine's, are refused; an address that
// keeps guessing the PIN waits longer and longer between guesses, and so does
// every address not let in lately once all of them together have guessed too
// often, so trying every four-digit PIN takes days from one address or many.
class ControlAccess final {
public:
    // Wrong PINs an address may send before it has to wait.
    static constexpr int freeGuesses = 5;
    // Wrong PINs all addresses together may send before each new guess waits.
    static constexpr int freeGuessesAll = 20;
    // The longest wait between two guesses, in seconds.
    static constexpr double longestWait = 60.0;

    // Seconds of a steady clock; the system's when none is given.
    explicit ControlAccess(std::function<double()> clock = {});

    // A request whose Origin names another site than the one it was sent to
    // (a browser page elsewhere); no Origin at all is a control surface or curl.
    static bool foreignOrigin(const QString &origin, const QString &host);
    // Whether a Host header names this machine: a loopback name or address,
    // its own name, or one of its addresses, with or without a port. A page
    // whose DNS name was pointed at this machine's address sends its own name.
    // No Host at all is a plain client.
    static bool ownHost(const QString &host);
    // The status a request is refused with before any route sees it, or 0:
    // sent to another name than this machine's, or from a page of another
    // site, by its Origin, its Referer or the browser's Sec-Fetch headers
    // (for anything under /api), or an action loaded as an image, a script
    // or the like (Sec-Fetch-Mode no-cors). It never reaches the PIN, so it
    // counts as no guess.
    static int screen(const ControlRequest &request);
    // A request a browser sent (its user agent, or a header only browsers
    // send) without the mark of our own page. On a plain-http network
    // address a browser sends no Origin, Referer or Sec-Fetch with a page's
    // image, form or no-cors fetch, so such a request looks like curl's but
    // for its user agent. A page elsewhere cannot add the mark: a header of
    // ours needs a preflight, which this server never grants.
    static bool unmarkedBrowser(const ControlRequest &request);
    // Equal texts, compared in a time that does not tell how much of a guess was right.
    static bool samePin(const QString &given, const QString &pin);

    // With a PIN set: whether "_pin" or "pin" of the request is it. An address
    // still waiting is refused without a look. Only a new guess counts: a page
    // polling with no PIN, or again with the one just refused, tries nothing,
    // and must not lock out the operator about to type the right one.
    bool pinAccepted(const QString &pin, const QHash<QString, QString> &params, const QString &peer);
    // Seconds `peer` must still wait before its next guess is looked at.
    double waitFor(const QString &peer) const;
    // The body of a 401 to `peer`: {"ok":false,"pin":true}, with "wait", the
    // whole seconds still to wait, while it has to.
    QByteArray pinRefusal(const QString &peer) const;

private:
    struct Guesses {
        int wrong = 0;
        double until = 0;  // no guess is looked at before this time
        size_t last = 0;   // the last wrong guess, hashed
    };
    void forgetOld(double now);
    void countShared(double now);

    std::function<double()> clock_;
    QHash<QString, Guesses> guesses_;  // by address (IPv6: by /64)
    QHash<QString, double> letIn_;     // when each address last gave the right PIN
    Guesses shared_;                   // all addresses together
    double sharedEased_ = 0;           // when the shared count last went down
};

} // namespace tvx
