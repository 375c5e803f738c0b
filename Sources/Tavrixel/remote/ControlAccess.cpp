/*
 * Decides which requests the control server obeys: the name the client asked for must be this
 * machine's, the page it came from must be the panel's own, and the PIN or a token made from it
 * must be right. Names are settled from the machine's own names and addresses first, and by a DNS
 * lookup on a detached thread only for local-looking ones. Wrong PINs earn waits that double, per
 * address group and over all groups together, while a right PIN or token marks its group as known.
 * The PIN tables and the signing key share `lock_`; the machine's names and the lookups are
 * process-wide, each under a lock of its own.
 */
#include "remote/ControlAccess.h"

#include "core/SafeFile.h"
#include "remote/ControlCatalog+Addresses.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QUrl>

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace tvx {

namespace {
// Addresses remembered at most; those whose wait ended long ago go first.
constexpr int rememberedAddresses = 4096;
constexpr double forgetAfter = 24 * 3600.0;
// An address that gave the right PIN this recently is spared the shared wait.
constexpr double trustedFor = 12 * 3600.0;
// The shared count of wrong guesses goes down by one in each such span without one.
constexpr double sharedEasing = 60.0;

// Whose guesses count together: one IPv4 address, or one IPv6 /64, as one
// host may hold a whole /64.
QString groupOf(const QString &peer)
{
    // Text that does not parse as an IPv6 address, an IPv4 one included, comes back as it is and
    // is its own group.
    QHostAddress address(peer);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return peer;
    // An IPv4 client reached through a dual-stack socket shows up as a mapped IPv6 address. Unless
    // it is turned back first, the masking below would put every such client in one /64.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // Bytes 8 to 15 are the host's half. Building the address anew from the bytes also leaves out
    // any scope.
    std::fill(bytes.c + 8, bytes.c + 16, quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

// Milliseconds on a clock the date's changes do not move: a verdict kept for a
// minute must not live for hours when the clock is set back.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// This machine's names and addresses, looked up again now and then: a laptop
// changes networks while the program runs.
struct Machine {
    std::mutex lock;
    qint64 taken = -1;  // guarded by lock, steady ms
    QStringList names;  // guarded by lock, lower case
    QList<QHostAddress> addresses;  // guarded by lock

    // With `address` null the question is about `name`, which must come in lower case; otherwise
    // only the address is compared. The lock is held through the refresh, so other callers wait
    // for it rather than read half-filled lists.
    bool knows(const QString &name, const QHostAddress *address)
    {
        std::lock_guard guard(lock);
        const qint64 now = steadyMs();
        // Refreshed on the first call and then at most every 10 s, only when someone asks.
        if (taken < 0 || now - taken > 10'000) {
            taken = now;
            const QString host = QHostInfo::localHostName().toLower();
            const QString domain = QHostInfo::localDomainName().toLower();
            names = QStringList{host, host + QStringLiteral(".local")};
            if (!domain.isEmpty())
                names << host + u'.' + domain;
            addresses = QNetworkInterface::allAddresses();
        }
        if (!address)
            return names.contains(name);
        // Taken by value: clearing the scope must not alter the kept list. The conversion mode
        // lets an IPv4 address match its form mapped into IPv6.
        for (QHostAddress own : addresses) {
            own.setScopeId({});
            if (own.isEqual(*address, QHostAddress::ConvertV4MappedToIPv4))
                return true;
        }
        return false;
    }
};

// Allocated and never freed, so a detached lookup that ends while the program exits still finds
// it.
Machine &machine()
{
    static Machine &one = *new Machine;
    return one;
}

// Names of the local network the DNS is asked about: a venue's router
// answers for its own names, which no site elsewhere can point anywhere.
bool localName(const QString &name)
{
    static const QStringList &local = *new QStringList{QStringLiteral(".lan"),      QStringLiteral(".home"),
                                   QStringLiteral(".home.arpa"), QStringLiteral(".local"),
                                   QStringLiteral(".internal"),  QStringLiteral(".localdomain"),
                                   QStringLiteral(".intranet")};
    // A name without a dot counts as local, and so would an empty one; hostName turns that away
    // before asking.
    if (!name.contains(u'.'))
        return true;
    for (const QString &suffix : local)
        if (name.endsWith(suffix))
            return true;
    // The network's own domain counts too, but only with a label before it: the dot is part of
    // what must match.
    const QString domain = QHostInfo::localDomainName().toLower();
    return !domain.isEmpty() && name.endsWith(u'.' + domain);
}

// What the DNS said of each local name lately, and the lookups under way.
// Never destroyed: a lookup may still end while the program exits.
struct Lookups {
    static constexpr int inFlight = 8;        // lookups at once; past it a name is foreign
    static constexpr int remembered = 256;
    static constexpr qint64 keptFor = 60'000;  // ms
    std::mutex lock;
    struct Verdict {
        bool own = false;
        qint64 until = 0;
    };
    // Verdicts by name, good until their `until`; an expired one stays in the table but is not
    // used.
    QHash<QString, Verdict> done;                                // guarded by lock
    // A lookup under way: when it began, and whom to call once it ends.
    struct Asking {
        std::chrono::steady_clock::time_point since;
        std::vector<std::function<void()>> waiting;
    };
    QHash<QString, Asking> asking;  // guarded by lock
    ControlAccess::Resolver resolver;                            // guarded by lock

    static Lookups &all()
    {
        static Lookups *one = new Lookups;
        return *one;
    }

    // Answers at once from a live verdict, or joins the lookup under way for that name, or starts
    // one. `known` is kept only when the result is `asking`, and is later called on the lookup's
    // thread; with any other result it is never called.
    ControlAccess::Name verdict(const QString &name, std::function<void()> known)
    {
        std::lock_guard guard(lock);
        const qint64 now = steadyMs();
        if (const auto it = done.constFind(name); it != done.constEnd() && it->until > now)
            return it->own ? ControlAccess::Name::own : ControlAccess::Name::foreign;
        if (const auto it = asking.find(name); it != asking.end()) {
            // A lookup this old no longer holds requests back: its name is foreign for now. The
            // thread goes on, and what it finds is still recorded for later requests.
            if (std::chrono::steady_clock::now() - it->since >= ControlAccess::lookupWait)
                return ControlAccess::Name::foreign;
            if (known)
                it->waiting.push_back(std::move(known));
            return ControlAccess::Name::asking;
        }
        // Each lookup costs a thread, so the ninth name at once is foreign. No verdict is stored,
        // so the same name can be asked again when a place is free.
        if (asking.size() >= inFlight)
            return ControlAccess::Name::foreign;
        Asking lookup{std::chrono::steady_clock::now(), {}};
        if (known)
            lookup.waiting.push_back(std::move(known));
        // Listed before the thread starts and under the same lock, so a second request for the
        // name joins this lookup instead of starting another.
        asking.insert(name, std::move(lookup));
        // The thread gets its own copy of the resolver, as setResolver may replace the member
        // meanwhile; `this` may be captured because the object is never destroyed.
        std::thread([this, name, resolve = resolver] {
            pthread_setname_np(pthread_self(), "tavrixel.nome");
            answer(name, resolve);
        }).detach();
        return ControlAccess::Name::asking;
    }

    void answer(const QString &name, const ControlAccess::Resolver &resolve)
    {
        // The slow part runs before the lock is taken, so other names can be judged meanwhile.
        const QList<QHostAddress> addresses = resolve ? resolve(name) : QHostInfo::fromName(name).addresses();
        // One address of this machine or of loopback is enough. A lookup that finds no address
        // leaves the name foreign, and that verdict is kept for the minute too.
        bool own = false;
        for (const QHostAddress &address : addresses)
            own = own || address.isLoopback() || machine().knows(name, &address);
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard guard(lock);
            const qint64 now = steadyMs();
            // Expired verdicts are swept only when the table is full. If all 256 are still live
            // the new one is not kept, but those waiting are called all the same.
            if (done.size() >= remembered)
                for (auto it = done.begin(); it != done.end();)
                    it = it->until <= now ? done.erase(it) : std::next(it);
            if (done.size() < remembered)
                done.insert(name, {own, now + keptFor});
            // Taken under the same lock as the insertion, so no caller can join a lookup that has
            // already gathered its list of whom to call.
            waiting = asking.take(name).waiting;
        }
        // Called with the lock let go: a callback that asks for the verdict again would otherwise
        // block on it.
        for (const auto &known : waiting)
            known();
    }
};

// `value` gives an empty string past the end, so a short path is simply no action. The first
// segment is the caller's to check.
bool isAction(const QStringList &segments) { return segments.value(1) == QStringLiteral("action"); }

// The tokens' parts: a random nonce, and the key's signature of it and the PIN.
constexpr qsizetype keyBytes = 32;
constexpr qsizetype nonceBytes = 16;
constexpr auto tokenEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// `count` must be a multiple of 4, as the generator fills whole 32-bit words: 16 bytes are 4
// words, 32 are 8.
QByteArray randomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

// HMAC-SHA256, hence 32 bytes. It signs two kinds of message, a 16-byte nonce or the fixed word
// "pin", each followed by the PIN; for the same PIN their lengths differ, so neither signature can
// stand for the other.
QByteArray signature(const QByteArray &key, const QByteArray &what, const QString &pin)
{
    return QMessageAuthenticationCode::hash(what + '\n' + pin.toUtf8(), key, QCryptographicHash::Sha256);
}

} // namespace

// Without a clock given, seconds of the steady clock are used, so changing the date neither
// shortens nor stretches a wait. The key file is not read here but when a key is first needed.
ControlAccess::ControlAccess(std::function<double()> clock, QString keyFile)
    : clock_(std::move(clock)), keyFile_(std::move(keyFile))
{
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

// Compares scheme, host and port; a missing port is 80 on both sides, so "name" and "name:80" are
// the same origin.
bool ControlAccess::foreignOrigin(const QString &origin, const QString &host)
{
    // No Origin says nothing against the request: clients that are not browsers seldom send one.
    // The literal "null" is not empty and fails the scheme test below.
    if (origin.isEmpty())
        return false;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || host.isEmpty())
        return true;
    const QUrl own(QStringLiteral("http://") + host, QUrl::StrictMode);
    return !own.isValid() || url.host().compare(own.host(), Qt::CaseInsensitive) != 0
           || url.port(80) != own.port(80) || !url.path().isEmpty();
}

// Goes from the cheapest answer to the dearest: address literals, localhost and the machine's
// names are settled here, and only a local-looking name reaches the DNS. `known` is called later
// only if this returns `asking`.
ControlAccess::Name ControlAccess::hostName(const QString &host, std::function<void()> known)
{
    if (host.isEmpty())
        return Name::own;
    // The Host is read as the authority of a URL, so anything that would make it more than a name
    // and a port (user, path, query, fragment) rules it out.
    const QUrl url(QStringLiteral("http://") + host, QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return Name::foreign;
    // A fully qualified name may end in a dot; it goes, so that the comparisons and suffixes below
    // match.
    QString name = url.host().toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    QHostAddress address;
    if (address.setAddress(name))
        return address.isLoopback() || machine().knows(name, &address) ? Name::own : Name::foreign;
    if (name == QStringLiteral("localhost") || name.endsWith(QStringLiteral(".localhost")))
        return Name::own;
    // Must come before localName, which takes a name without a dot, and so an empty one, for
    // local.
    if (name.isEmpty())
        return Name::foreign;
    if (machine().knows(name, nullptr))
        return Name::own;
    return localName(name) ? Lookups::all().verdict(name, std::move(known)) : Name::foreign;
}

// Verdicts given by the former resolver are dropped. A lookup already under way keeps its copy of
// that resolver and still records its answer.
void ControlAccess::setResolver(Resolver resolver)
{
    Lookups &lookups = Lookups::all();
    std::lock_guard guard(lookups.lock);
    lookups.resolver = std::move(resolver);
    lookups.done.clear();
}

// Passes no callback, so a name still being looked up is refused like a foreign one; the call has
// started the lookup, though, and a later request may find its verdict.
ControlAccess::Refusal ControlAccess::screen(const ControlRequest &request)
{
    if (hostName(request.host) != Name::own)
        return {403, QStringLiteral("Este computador não atende pelo nome \"%1\": abra o painel pelo endereço dele.")
                         .arg(request.host)};
    return crossSite(request);
}

// An empty Refusal lets the request through. The Origin is checked on every path, the other signs
// only under "api", so a link on another site can still open the panel's page.
ControlAccess::Refusal ControlAccess::crossSite(const ControlRequest &request)
{
    const Refusal otherSite{403, QStringLiteral("Pedido de outro site recusado: abra o painel do Tavrixel pelo "
                                                "endereço dele.")};
    if (foreignOrigin(request.origin, request.host))
        return otherSite;
    const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    if (segments.value(0) != QStringLiteral("api"))
        return {};
    // "same-site" is refused as well, since another port or a sibling host counts as the same
    // site. "same-origin", "none" and a missing header go on to the next tests.
    if (request.fetchSite == QStringLiteral("cross-site") || request.fetchSite == QStringLiteral("same-site"))
        return otherSite;
    // Images and plain scripts are fetched in "no-cors" mode, and usually without an Origin, so an
    // action asked for this way is stopped here even from a page of the same origin.
    if (isAction(segments) && request.fetchMode == QStringLiteral("no-cors"))
        return {403, QStringLiteral("Ação pedida como imagem ou script de uma página recusada: use o painel do "
                                    "Tavrixel.")};
    if (!request.referer.isEmpty()) {
        // Sec-Fetch is sent to loopback and secure origins only; on the
        // network a page's Referer is all there is to tell.
        const QUrl referer(request.referer, QUrl::StrictMode);
        // Cut down to scheme, host and port, because foreignOrigin takes any path as foreign. An
        // unreadable Referer becomes "null", which fails there for want of the http scheme.
        const QString origin = referer.isValid() ? referer.adjusted(QUrl::RemovePath | QUrl::RemoveQuery
                                                                     | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                                       .toString()
                                                 : QStringLiteral("null");
        if (foreignOrigin(origin, request.host))
            return otherSite;
    }
    return {};
}

// Tells someone who came by a foreign name which addresses do work: as JSON under "api", as a
// small page elsewhere. `contentType` is written on both paths, so it must not be null.
QByteArray ControlAccess::foreignNameAnswer(const QString &host, const QString &path, QByteArray *contentType)
{
    // Parsed leniently, unlike in hostName: a Host refused as malformed still needs an answer,
    // with port 80 when none can be read.
    const QUrl url(QStringLiteral("http://") + host);
    const int port = url.isValid() ? url.port(80) : 80;
    // The links keep the port the client used: 8080 gives ":8080/", and 80 just "/".
    const QString suffix = port == 80 ? QStringLiteral("/") : QStringLiteral(":%1/").arg(port);
    QStringList addresses;
    // Only the text up to the first space of each line goes into the link.
    for (const QString &line : ControlCatalog::localAddresses())
        addresses << QStringLiteral("http://") + line.section(u' ', 0, 0) + suffix;
    addresses << QStringLiteral("http://") + QHostInfo::localHostName().toLower() + QStringLiteral(".local") + suffix;
    const QString why = QStringLiteral("Este computador não atende pelo nome \"%1\".").arg(host);
    if (path.split(u'/', Qt::SkipEmptyParts).value(0) == QStringLiteral("api")) {
        *contentType = "application/json; charset=utf-8";
        const QString reason = why + QStringLiteral(" Use um destes endereços: ") + addresses.join(QStringLiteral(", "))
                               + u'.';
        return QJsonDocument(QJsonObject{{QStringLiteral("ok"), false},
                                         {QStringLiteral("reason"), reason},
                                         {QStringLiteral("addresses"), QJsonArray::fromStringList(addresses)}})
            .toJson(QJsonDocument::Compact);
    }
    *contentType = "text/html; charset=utf-8";
    QString items;
    for (const QString &address : addresses)
        items += QStringLiteral("<li><a href=\"%1\">%1</a></li>").arg(address.toHtmlEscaped());
    // The Host comes from the client, so `why` is escaped before it enters the page. Both places
    // are filled by one `arg` call: a "%2" inside the Host stays text, where a second call would
    // replace it.
    return QStringLiteral("<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                          "<title>Tavrixel · outro endereço</title>"
                          // A browser's own link blue is unreadable on this background.
                          "<style>a:link,a:visited{color:#8cc4ff}a:hover,a:active{color:#c2e0ff}</style></head>"
                          "<body style=\"font:17px/1.45 system-ui,sans-serif;background:#0c0e11;color:#eceff3;"
                          "margin:0;padding:20px;overflow-wrap:anywhere\">"
                          "<h1 style=\"font-size:21px\">Abra o painel por outro endereço</h1><p>%1 Para não "
                          "deixar páginas de outros sites comandarem o programa, ele só responde pelo próprio "
                          "endereço. Use um destes:</p><ul>%2</ul></body></html>")
        .arg(why.toHtmlEscaped(), items)
        .toUtf8();
}

// The panel's mark settles it; without it, any one of four signs is enough.
bool ControlAccess::unmarkedBrowser(const ControlRequest &request)
{
    if (request.panelMark)
        return false;
    // Not Sec-Fetch-Mode: Node's fetch sends it alone, and a browser never does.
    return request.userAgent.contains(QStringLiteral("Mozilla/")) || !request.origin.isEmpty()
           || !request.referer.isEmpty() || !request.fetchSite.isEmpty();
}

bool ControlAccess::samePin(const QString &given, const QString &pin) { return sameBytes(given.toUtf8(), pin.toUtf8()); }

// Goes through the whole of `b` whatever differs, so the time taken does not tell how many leading
// bytes match. The callers put the expected value in `b`. A shorter `a` is read as zeros past its
// end, and the difference in size already makes the result false.
bool ControlAccess::sameBytes(const QByteArray &a, const QByteArray &b)
{
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < b.size(); ++i)
        difference |= unsigned(uchar(i < a.size() ? a[i] : 0) ^ uchar(b[i]));
    return difference == 0;
}

// A valid token passes first, whatever wait is running; an invalid one is not counted and leaves
// the decision to the PIN. The PIN may come as "_pin" or "pin". True also makes the group known;
// false says nothing of the reason, which pinRefusal works out from the wait.
bool ControlAccess::pinAccepted(const QString &pin, const QHash<QString, QString> &params, const QString &peer)
{
    std::lock_guard guard(lock_);
    const double now = clock_();
    const QString group = groupOf(peer);
    const QString token = params.value(QStringLiteral("_token"));
    if (!token.isEmpty() && tokenValid(token, pin)) {
        welcomeGroup(group, now);
        return true;
    }
    // Both places joined by a line break: a size of 1 means that no PIN was sent. Only a hash,
    // seeded for this run, is kept to recognise a repeated guess.
    const QString given = params.value(QStringLiteral("_pin")) + u'\n' + params.value(QStringLiteral("pin"));
    const size_t guess = qHash(given, QHashSeed::globalSeed());
    // During a wait even the right PIN is refused, or the answers would tell a guesser when it was
    // found. The try enters the operator's notice but does not lengthen the wait.
    if (waitOf(group, now) > 0) {
        if (given.size() > 1)
            noteAttempt(group, guess, now);
        return false;
    }
    // Both are looked at, always, so the time taken does not tell which was tried.
    const bool header = samePin(params.value(QStringLiteral("_pin")), pin);
    const bool parameter = samePin(params.value(QStringLiteral("pin")), pin);
    // The right PIN clears the group's own count; the shared count is left to ease with time.
    if (header || parameter) {
        guesses_.remove(group);
        // The iterators yield the stored times, so the smallest is the group let in longest ago. A
        // group already in the table needs no room.
        if (letIn_.size() >= rememberedAddresses && !letIn_.contains(group))
            letIn_.erase(std::min_element(letIn_.begin(), letIn_.end()));
        letIn_.insert(group, now);
        welcomeGroup(group, now);
        return true;
    }
    // A request without any PIN is refused but is no guess, so it costs no wait.
    if (given.size() == 1)
        return false;
    noteAttempt(group, guess, now);
    // Makes room before the next line, whose `[]` inserts a missing group. The other way round,
    // the clean-up could erase the very entry `g` refers to.
    forgetOld(now);
    Guesses &g = guesses_[group];
    // The same wrong PIN again, as from a client that keeps repeating an outdated one, counts
    // once. Only the last guess is compared, so alternating between two wrong PINs counts each
    // time.
    if (g.wrong > 0 && g.last == guess)
        return false;
    g.last = guess;
    g.wrong = std::min(g.wrong + 1, 1'000'000);
    // The wait doubles from 1 s: the guess that reaches `freeGuesses` costs 1 s, the next 2 s, the
    // third after it 8 s, up to `longestWait`. The exponent stops at 30, and the count at a
    // million so it cannot overflow.
    if (g.wrong >= freeGuesses)
        g.until = now + std::min(longestWait, std::ldexp(1.0, std::min(g.wrong - freeGuesses, 30)));
    countShared(now);
    return false;
}

// Counts a refused PIN for the operator's notice: the same one sent again
// by the same address is no new guess.
void ControlAccess::noteAttempt(const QString &group, size_t guess, double now)
{
    // Needs `lock_` held. A repeat does not renew `at`, so the same PIN counts again once
    // `guessSpan` has passed since it was last counted.
    auto it = attempts_.find(group);
    if (it != attempts_.end() && it->last == guess && now - it->at < guessSpan)
        return;
    // Old entries are swept only when the table is full. An address that finds no place even then
    // is still counted in its minute below.
    if (it == attempts_.end()) {
        if (attempts_.size() >= rememberedAddresses)
            for (auto old = attempts_.begin(); old != attempts_.end();)
                old = now - old->at >= guessSpan ? attempts_.erase(old) : std::next(old);
        if (attempts_.size() < rememberedAddresses)
            it = attempts_.insert(group, {});
    }
    if (it != attempts_.end())
        *it = Attempt{guess, now};
    // A ring with one slot per minute: 125 s falls in minute 2. The second modulo keeps the slot
    // in range for a clock below zero, where -30 s is minute -1 and goes to the last slot.
    const auto minute = qint64(std::floor(now / 60));
    const auto slot = size_t(((minute % minutes) + minutes) % minutes);
    // The slot still holds an earlier turn of the ring, so it starts again from zero.
    if (minuteOf_[slot] != minute) {
        minuteOf_[slot] = minute;
        perMinute_[slot] = 0;
    }
    // Capped so that all slots added together stay within a thousand million and fit an int.
    perMinute_[slot] = std::min(perMinute_[slot] + 1, 1'000'000'000 / minutes);
}

ControlAccess::Guessing ControlAccess::guessing() const
{
    std::lock_guard guard(lock_);
    const double now = clock_();
    const auto minute = qint64(std::floor(now / 60));
    Guessing g;
    // Slots are never cleared as time passes, so those older than the last `minutes` minutes are
    // told by their number and left out. The current, unfinished minute counts.
    for (int i = 0; i < minutes; ++i)
        if (minuteOf_[i] > minute - minutes && perMinute_[i] > 0)
            g.guesses += perMinute_[i];
    for (const Attempt &a : attempts_)
        g.addresses += now - a.at < guessSpan ? 1 : 0;
    return g;
}

void ControlAccess::welcome(const QString &peer)
{
    std::lock_guard guard(lock_);
    welcomeGroup(groupOf(peer), clock_());
}

// Needs `lock_` held, which is why welcome takes it and pinAccepted, already holding it, comes
// straight here. This table is apart from `letIn_`: a token renews this one only, so it never
// spares a group the shared wait.
void ControlAccess::welcomeGroup(const QString &group, double now)
{
    if (known_.size() >= rememberedAddresses && !known_.contains(group))
        known_.erase(std::min_element(known_.begin(), known_.end()));
    known_.insert(group, now);
}

bool ControlAccess::known(const QString &peer) const
{
    std::lock_guard guard(lock_);
    const auto it = known_.constFind(groupOf(peer));
    return it != known_.constEnd() && clock_() - *it <= knownFor;
}

// The token is the nonce and its signature, 48 bytes in all, in URL-safe Base64. It carries no
// date: it holds until the key changes. A new nonce each time makes each token different, and
// nothing about it is stored.
QByteArray ControlAccess::tokenFor(const QString &pin)
{
    std::lock_guard guard(lock_);
    const QByteArray nonce = randomBytes(nonceBytes);
    return (nonce + signature(keyFor(pin), nonce, pin)).toBase64(tokenEncoding);
}

bool ControlAccess::tokenValid(const QString &token, const QString &pin)
{
    // 48 bytes are 64 characters, with no bits left over to ignore.
    if (token.size() != (nonceBytes + keyBytes) / 3 * 4)
        return false;
    // Characters outside the alphabet make the decoding fail instead of being skipped, so a token
    // has one spelling only.
    const auto decoded =
        QByteArray::fromBase64Encoding(token.toLatin1(), tokenEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != nonceBytes + keyBytes)
        return false;
    const QByteArray nonce = decoded.decoded.left(nonceBytes);
    // Signed again from the nonce received and compared. If the PIN has changed, keyFor makes a
    // new key here and the old token fails.
    return sameBytes(decoded.decoded.mid(nonceBytes), signature(keyFor(pin), nonce, pin));
}

// The key, kept with its own signature of the PIN it was made for: a new PIN
// gets a new key, which voids every token made before, even if the old PIN
// comes back.
const QByteArray &ControlAccess::keyFor(const QString &pin)
{
    // The file is read while no key is in memory: 32 bytes of key, then 32 of its signature of the
    // PIN. With any other size it is ignored and written anew below.
    if (key_.isEmpty() && !keyFile_.isEmpty()) {
        QByteArray stored;
        bool exists = false;
        if (safefile::read(keyFile_, &stored, &exists, nullptr) && stored.size() == 2 * keyBytes) {
            key_ = stored.left(keyBytes);
            keyPin_ = stored.mid(keyBytes);
        }
    }
    // Needs `lock_` held, and `pin` must be the one in force, never a client's guess: a PIN that
    // does not match the signature replaces the key and voids the tokens. The reference returned
    // holds only until the next such change.
    if (!key_.isEmpty() && sameBytes(signature(key_, "pin", pin), keyPin_))
        return key_;
    key_ = randomBytes(keyBytes);
    keyPin_ = signature(key_, "pin", pin);
    // Unsaved, the tokens last until the program ends.
    if (!keyFile_.isEmpty())
        safefile::write(keyFile_, key_ + keyPin_, safefile::Privacy::Secret, nullptr);
    return key_;
}

// Needs `lock_` held. The easing is worked out only when a wrong guess comes: with 5 counted and
// 150 s gone, two whole spans bring it to 3, the 30 s left over go towards the next span, and this
// guess makes it 4.
void ControlAccess::countShared(double now)
{
    const double spans = std::floor((now - sharedEased_) / sharedEasing);
    if (spans > 0) {
        shared_.wrong = int(std::max(0.0, shared_.wrong - spans));
        sharedEased_ += spans * sharedEasing;
    }
    // From zero the span starts at this guess; otherwise time that passed with nothing to ease
    // would be credited to it.
    if (shared_.wrong == 0)
        sharedEased_ = now;
    shared_.wrong = std::min(shared_.wrong + 1, 1'000'000);
    if (shared_.wrong >= freeGuessesAll)
        shared_.until =
            now + std::min(longestWait, std::ldexp(1.0, std::min(shared_.wrong - freeGuessesAll, 30)));
}

double ControlAccess::waitFor(const QString &peer) const
{
    std::lock_guard guard(lock_);
    return waitOf(groupOf(peer), clock_());
}

// Needs `lock_` held. A group's own wait always applies; the shared one is added only for groups
// without a right PIN in the last 12 hours. With 4 s of its own and 30 s shared, a stranger waits
// 30 s and a group let in lately 4 s.
double ControlAccess::waitOf(const QString &group, double now) const
{
    const auto own = guesses_.constFind(group);
    double wait = own == guesses_.constEnd() ? 0 : own->until - now;
    const auto in = letIn_.constFind(group);
    if (in == letIn_.constEnd() || now - *in > trustedFor)
        wait = std::max(wait, shared_.until - now);
    return std::max(0.0, wait);
}

// Takes `lock_` through waitFor, so it must not be called with it held.
QByteArray ControlAccess::pinRefusal(const QString &peer) const
{
    const double wait = waitFor(peer);
    if (wait <= 0)
        return R"({"ok":false,"pin":true,"reason":"PIN ausente ou incorreto: envie-o no cabeçalho X-TVX-PIN ou no parâmetro pin."})";
    // Rounded up, so that 0.2 s reads as 1 and a client is never told to wait 0 s. Only digits
    // enter the JSON, which therefore needs no escaping.
    const QByteArray seconds = QByteArray::number(qint64(std::ceil(wait)));
    return R"({"ok":false,"pin":true,"reason":"Muitas tentativas de PIN: aguarde )" + seconds + R"( s.","wait":)" + seconds
           + '}';
}

void ControlAccess::forgetOld(double now)
{
    // Costs nothing until the table is full; then entries whose wait ended over a day ago go
    // first.
    if (guesses_.size() < rememberedAddresses)
        return;
    for (auto it = guesses_.begin(); it != guesses_.end();)
        it = now - it->until > forgetAfter ? guesses_.erase(it) : std::next(it);
    // Still full: the oldest waits make room, so the table never grows without bound.
    while (guesses_.size() >= rememberedAddresses) {
        // A plain search for the wait that ends soonest. The loop stops below the limit, which
        // leaves room for the one entry pinAccepted may add next.
        auto oldest = guesses_.begin();
        for (auto it = guesses_.begin(); it != guesses_.end(); ++it)
            if (it->until < oldest->until)
                oldest = it;
        guesses_.erase(oldest);
    }
}

} // namespace tvx
