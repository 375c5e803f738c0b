#include "remote/ControlAccess.h"

#include <QUrl>

#include <chrono>
#include <cmath>

namespace tvx {

namespace {
// Addresses remembered at most; those whose wait ended long ago go first.
constexpr int rememberedAddresses = 4096;
constexpr double forgetAfter = 24 * 3600.0;
} // namespace

ControlAccess::ControlAccess(std::function<double()> clock) : clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

bool ControlAccess::foreignOrigin(const QString &origin, const QString &host)
{
    if (origin.isEmpty())
        return false;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || host.isEmpty())
        return true;
    const QUrl own(QStringLiteral("http://") + host, QUrl::StrictMode);
    return !own.isValid() || url.host().compare(own.host(), Qt::CaseInsensitive) != 0
           || url.port(80) != own.port(80) || !url.path().isEmpty();
}

bool ControlAccess::samePin(const QString &given, const QString &pin)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = pin.toUtf8();
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < b.size(); ++i)
        difference |= unsigned(uchar(i < a.size() ? a[i] : 0) ^ uchar(b[i]));
    return difference == 0;
}

bool ControlAccess::pinAccepted(const QString &pin, const QHash<QString, QString> &params, const QString &peer)
{
    const double now = clock_();
    if (waitFor(peer) > 0)
        return false;
    // Both are looked at, always, so the time taken does not tell which was tried.
    const bool header = samePin(params.value(QStringLiteral("_pin")), pin);
    const bool parameter = samePin(params.value(QStringLiteral("pin")), pin);
    if (header || parameter) {
        guesses_.remove(peer);
        return true;
    }
    const QString given = params.value(QStringLiteral("_pin")) + u'\n' + params.value(QStringLiteral("pin"));
    if (given.size() == 1)
        return false;
    const size_t guess = qHash(given, QHashSeed::globalSeed());
    forgetOld(now);
    Guesses &g = guesses_[peer];
    if (g.wrong > 0 && g.last == guess)
        return false;
    g.last = guess;
    g.wrong = std::min(g.wrong + 1, 1'000'000);
    if (g.wrong >= freeGuesses)
        g.until = now + std::min(longestWait, std::ldexp(1.0, std::min(g.wrong - freeGuesses, 30)));
    return false;
}

double ControlAccess::waitFor(const QString &peer) const
{
    const auto it = guesses_.constFind(peer);
    return it == guesses_.constEnd() ? 0 : std::max(0.0, it->until - clock_());
}

void ControlAccess::forgetOld(double now)
{
    if (guesses_.size() < rememberedAddresses)
        return;
    for (auto it = guesses_.begin(); it != guesses_.end();)
        it = now - it->until > forgetAfter ? guesses_.erase(it) : std::next(it);
    // Still full: the oldest waits make room, so the table never grows without bound.
    while (guesses_.size() >= rememberedAddresses) {
        auto oldest = guesses_.begin();
        for (auto it = guesses_.begin(); it != guesses_.end(); ++it)
            if (it->until < oldest->until)
                oldest = it;
        guesses_.erase(oldest);
    }
}

} // namespace tvx
