#pragma once

#include "remote/ControlServer.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace tvx {

// Who may drive the show over the network: requests from a foreign web page,
// or sent to a name that is not this machine's, are refused; an address that
// keeps guessing the PIN waits longer and longer between guesses, and so does
// every address not let in lately once all of them together have guessed too
// often, so trying every four-digit PIN takes days from one address or many.
// A phone let in once keeps a token instead, which no wait applies to, so a
// crowd guessing does not lock out the phones already in. Safe to call from
// any thread: one lock, held for each call.
class ControlAccess final {
public:
    // Wrong PINs an address may send before it has to wait.
    static constexpr int freeGuesses = 5;
    // Wrong PINs all addresses together may send before each new guess waits.
    static constexpr int freeGuessesAll = 20;
    // The longest wait between two guesses, in seconds.
    static constexpr double longestWait = 60.0;

    // How long an address whose request got in stays known (see known()).
    static constexpr double knownFor = 600.0;
    // The span the guesses told to the operator are counted over, in seconds.
    static constexpr double guessSpan = 600.0;

    // Seconds of a steady clock; the system's when none is given. `keyFile`
    // keeps the key the tokens are made with, so they outlast a restart;
    // none: a key in memory only.
    explicit ControlAccess(std::function<double()> clock = {}, QString keyFile = {});

    // A request whose Origin names another site than the one it was sent to
    // (a browser page elsewhere); no Origin at all is a control surface or curl.
    static bool foreignOrigin(const QString &origin, const QString &host);

    // Whether a Host header names this machine: a loopback name or address,
    // its own name, or one of its addresses, with or without a port; or a
    // name of the local network (one label, or under .lan, .home, .local,
    // the machine's own domain…) that the network's DNS resolves to one of
    // its addresses, as a venue's router names it. A page whose public DNS
    // name was pointed at this machine's address sends its own name, which
    // is never looked up. No Host at all is a plain client.
    enum class Name { own, foreign, asking };
    // `asking` while a lookup of the name is under way, which never waits:
    // `known` is called, on the lookup's thread, once its answer is kept. A
    // lookup under way for longer than `lookupWait` (a DNS that does not
    // answer) is waited for no more: the name counts as another's.
    static Name hostName(const QString &host, std::function<void()> known = {});
    static constexpr std::chrono::milliseconds lookupWait{1000};
    static bool ownHost(const QString &host) { return hostName(host) == Name::own; }
    // Looks a name up in the DNS; blocking. Tests replace it.
    using Resolver = std::function<QList<QHostAddress>(const QString &name)>;
    static void setResolver(Resolver resolver);

    // Why a request is refused before any route sees it; status 0 when it is not.
    struct Refusal {
        int status = 0;
        QString reason;
    };
    // Sent to another name than this machine's (see hostName; a name still
    // being looked up counts as another), or from a page of another site,
    // by its Origin, its Referer or the browser's Sec-Fetch headers (for
    // anything under /api), or an action loaded as an image, a script or
    // the like (Sec-Fetch-Mode no-cors). It never reaches the PIN, so it
    // counts as no guess.
    static Refusal screen(const ControlRequest &request);
    // The same but for the name, which the server asks separately so that
    // it can wait for a lookup: what its headers alone tell.
    static Refusal crossSite(const ControlRequest &request);
    // The answer to a request sent to another name: a short page (JSON
    // under /api) saying which addresses to open the panel at.
    static QByteArray foreignNameAnswer(const QString &host, const QString &path, QByteArray *contentType);
    // A request a browser sent (its user agent, or a header only browsers
    // send) without the mark of our own page. On a plain-http network
    // address a browser sends no Origin, Referer or Sec-Fetch with a page's
    // image, form or no-cors fetch, so such a request looks like curl's but
    // for its user agent. A page elsewhere cannot add the mark: a header of
    // ours needs a preflight, which this server never grants.
    static bool unmarkedBrowser(const ControlRequest &request);
    // Equal texts, compared in a time that does not tell how much of a guess was right.
    static bool samePin(const QString &given, const QString &pin);
    static bool sameBytes(const QByteArray &given, const QByteArray &expected);

    // With a PIN set: whether the request's "_token" was made for it, or
    // else whether "_pin" or "pin" of the request is it. A token is looked at
    // whatever the waits; an address still waiting has its PIN refused
    // without a look. Only a new guess counts: a page polling with no PIN,
    // or again with the one just refused, tries nothing, and must not lock
    // out the operator about to type the right one.
    bool pinAccepted(const QString &pin, const QHash<QString, QString> &params, const QString &peer);
    // Seconds `peer` must still wait before its next guess is looked at.
    double waitFor(const QString &peer) const;
    // The body of a 401 to `peer`: {"ok":false,"pin":true} with the reason,
    // and "wait", the whole seconds still to wait, while it has to.
    QByteArray pinRefusal(const QString &peer) const;

    // A new token for a client that gave `pin`: random, and void once the
    // PIN changes (the key is made anew then). Secret: never logged.
    QByteArray tokenFor(const QString &pin);

    // Marks `peer` as let in: a request of its ran, or got past the PIN.
    void welcome(const QString &peer);
    // Whether `peer` was let in within the last `knownFor`.
    bool known(const QString &peer) const;

    // The PIN guesses refused within the last `guessSpan`, and from how
    // many addresses (IPv6: /64s).
    struct Guessing {
        int guesses = 0;
        int addresses = 0;
        bool operator==(const Guessing &) const = default;
    };
    Guessing guessing() const;

private:
    struct Guesses {
        int wrong = 0;
        double until = 0;  // no guess is looked at before this time
        size_t last = 0;   // the last wrong guess, hashed
    };
    struct Attempt {
        size_t last = 0;  // the last PIN refused, hashed
        double at = 0;
    };
    void forgetOld(double now);
    void countShared(double now);
    double waitOf(const QString &group, double now) const;
    void noteAttempt(const QString &group, size_t guess, double now);
    void welcomeGroup(const QString &group, double now);
    bool tokenValid(const QString &token, const QString &pin);
    const QByteArray &keyFor(const QString &pin);

    mutable std::mutex lock_;
    std::function<double()> clock_;
    QString keyFile_;
    QHash<QString, Guesses> guesses_;  // by address (IPv6: by /64)
    QHash<QString, double> letIn_;     // when each address last gave the right PIN
    QHash<QString, double> known_;     // when each address last got in
    QHash<QString, Attempt> attempts_; // each address's last refused PIN
    Guesses shared_;                   // all addresses together
    double sharedEased_ = 0;           // when the shared count last went down
    static constexpr int minutes = int(guessSpan / 60);
    int perMinute_[minutes] = {};      // refused PINs, by minute of the clock
    qint64 minuteOf_[minutes] = {};
    QByteArray key_;                   // the tokens' key, made for the PIN marked by keyPin_
    QByteArray keyPin_;
};

} // namespace tvx
