/*
 * Works out what the church settings amount to when they are used: enum spellings, sample cards,
 * the offering's bank lines, the Holyrics address and the countdown's end. The records hold text
 * as it was typed, so trimming and range checks happen here at the moment of use, and nothing is
 * written back to the record. The longest path is the countdown's: endDate() splits the typed time
 * with timeNumbers() and hands hour and minute to atTime(), which settles hours that a clock
 * change skips or repeats.
 */
#include "church/ChurchSettings.h"


#include <algorithm>

namespace tvx {

template <> const EnumNames<LyricsPosition> &enumNames<LyricsPosition>()
{
    // The table is built on first use and never freed, so a lookup made while the program's static
    // objects are being destroyed still finds it. The other tables below follow the same pattern,
    // and a new enumerator needs its entry added by hand.
    static const EnumNames<LyricsPosition> &n = *new EnumNames<LyricsPosition>{
        {LyricsPosition::bottom, "bottom"}, {LyricsPosition::center, "center"}, {LyricsPosition::top, "top"}};
    return n;
}
template <> const EnumNames<LyricsBox> &enumNames<LyricsBox>()
{
    static const EnumNames<LyricsBox> &n = *new EnumNames<LyricsBox>{
        {LyricsBox::glass, "glass"}, {LyricsBox::band, "band"}, {LyricsBox::shadow, "shadow"}};
    return n;
}
template <> const EnumNames<CountdownMode> &enumNames<CountdownMode>()
{
    static const EnumNames<CountdownMode> &n = *new EnumNames<CountdownMode>{{CountdownMode::duration, "duration"},
                                               {CountdownMode::untilTime, "untilTime"}};
    return n;
}
template <> const EnumNames<OfferingQRSource> &enumNames<OfferingQRSource>()
{
    static const EnumNames<OfferingQRSource> &n = *new EnumNames<OfferingQRSource>{
        {OfferingQRSource::pix, "pix"}, {OfferingQRSource::image, "image"}, {OfferingQRSource::none, "none"}};
    return n;
}
template <> const EnumNames<PixKeyType> &enumNames<PixKeyType>()
{
    static const EnumNames<PixKeyType> &n = *new EnumNames<PixKeyType>{{PixKeyType::cnpj, "cnpj"},   {PixKeyType::cpf, "cpf"},
                                            {PixKeyType::phone, "phone"}, {PixKeyType::email, "email"},
                                            {PixKeyType::random, "random"}};
    return n;
}
template <> const EnumNames<OfferingLayout> &enumNames<OfferingLayout>()
{
    static const EnumNames<OfferingLayout> &n = *new EnumNames<OfferingLayout>{
        {OfferingLayout::card, "card"}, {OfferingLayout::side, "side"}, {OfferingLayout::fullscreen, "fullscreen"}};
    return n;
}

Verse ChurchSettings::sampleVerse()
{
    Verse v;
    v.reference = QStringLiteral("Salmos 23:1");
    v.text = QStringLiteral("O Senhor é o meu pastor; nada me faltará.");
    return v;
}

Announcement ChurchSettings::sampleAnnouncement()
{
    Announcement a;
    a.title = QStringLiteral("Culto de oração");
    a.body = QStringLiteral("Toda quarta-feira, às 19h30. Traga sua família!");
    return a;
}

namespace {

// Spaces and tabs only; line breaks and other blanks stay.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t'))
        ++from;
    // Stopping at from instead of 0 matters for a text of blanks alone: both ends meet and the
    // result is empty.
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t'))
        --to;
    return text.mid(from, to - from);
}

QString joinPieces(const QStringList &pieces)
{
    // Blank pieces are dropped before joining, so no separator is left dangling: {"A", "", "B"}
    // gives A and B with a single dot between them. Pieces that stay are joined untrimmed.
    QStringList kept;
    for (const QString &p : pieces)
        if (!trimBlanks(p).isEmpty())
            kept << p;
    return kept.join(QStringLiteral("  \u00B7  "));
}

QString pixKindLabel(PixKeyType type)
{
    switch (type) {
    case PixKeyType::cnpj: return QStringLiteral("CNPJ");
    case PixKeyType::cpf: return QStringLiteral("CPF");
    case PixKeyType::phone: return QStringLiteral("Telefone");
    case PixKeyType::email: return QStringLiteral("E-mail");
    case PixKeyType::random: return QStringLiteral("Chave aleatória");
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // still warn about a key type without a case.
    return {};
}

} // namespace

std::vector<std::pair<QString, QString>> OfferingSettings::infoLines() const
{
    std::vector<std::pair<QString, QString>> lines;
    const QString key = trimBlanks(pixKey);
    if (showPixKey && !key.isEmpty())
        lines.emplace_back(QStringLiteral("PIX (") + pixKindLabel(pixKeyType) + u')', key);
    // The label is added only to a field that has text; an empty agency goes in as an empty piece,
    // which joinPieces() drops, and no lone "Ag. " appears.
    const QString bankLine = joinPieces({bank, agency.isEmpty() ? QString() : QStringLiteral("Ag. ") + agency,
                                         account.isEmpty() ? QString() : QStringLiteral("Conta ") + account});
    if (!bankLine.isEmpty())
        lines.emplace_back(QStringLiteral("Banco"), bankLine);
    const QString holderLine = joinPieces({holder, document});
    if (!holderLine.isEmpty())
        lines.emplace_back(QStringLiteral("Favorecido"), holderLine);
    return lines;
}

std::optional<QUrl> HolyricsSettings::url(const QString &action) const
{
    const QString h = trimBlanks(host);
    // QUrl takes port -1 to mean "no port", so a negative number is turned down here; otherwise it
    // could yield an address without the configured port.
    if (h.isEmpty() || port < 0 || port > 65535)
        return std::nullopt;
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    // Strict mode does not repair bad characters but leaves the URL invalid, which the isValid()
    // check below turns into no address. The action must therefore arrive already fit for a path.
    u.setHost(h, QUrl::StrictMode);
    u.setPort(port);
    u.setPath(QStringLiteral("/api/") + action, QUrl::StrictMode);
    // Encoded whole, so a token holding "&" or "#" stays one value.
    u.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(trimBlanks(token))),
               QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return std::nullopt;
    return u;
}

namespace {

// "19:30", "19h30", "19.30", " 19 : 30 " -> the integers in it, in order.
std::vector<long long> timeNumbers(const QString &text)
{
    std::vector<long long> numbers;
    QString piece;
    // Closes the current piece. An empty piece or one with anything but digits after an optional
    // sign is skipped without stopping the rest, so "19:xx" gives just 19; a number too large for
    // long long is skipped too.
    auto take = [&] {
        const QString t = trimBlanks(piece);
        piece.clear();
        if (t.isEmpty())
            return;
        qsizetype i = (t.at(0) == u'+' || t.at(0) == u'-') ? 1 : 0;
        if (i == t.size())
            return;
        for (qsizetype j = i; j < t.size(); ++j)
            if (t.at(j) < u'0' || t.at(j) > u'9')
                return;
        bool ok = false;
        const long long n = t.toLongLong(&ok);
        if (ok)
            numbers.push_back(n);
    };
    for (QChar c : text) {
        if (c == u':' || c == u'h' || c == u'.')
            take();
        else
            piece += c;
    }
    // The last number has no separator behind it, so it is taken here.
    take();
    return numbers;
}

// The first moment of `date` at hour:minute in `zone`: in a skipped hour the
// first time after the gap, in a repeated hour the first occurrence.
std::optional<QDateTime> atTime(const QDate &date, int hour, int minute, const QTimeZone &zone)
{
    if (!date.isValid())
        return std::nullopt;
    // The wall-clock time read as if it were UTC; subtracting a zone offset from it gives a real
    // moment. At offset -3 h, 19:00 becomes 22:00 UTC.
    const qint64 naive = QDateTime(date, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
    const auto offsetAt = [&](qint64 t) { return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)); };
    const int before = offsetAt(naive - 86400 / 2);
    const int after = offsetAt(naive + 86400 / 2);
    // A reading counts only if the zone really has that offset at the resulting moment. In a
    // repeated hour both readings pass and the earlier wins; in a skipped hour neither does.
    std::optional<qint64> best;
    for (int offset : {before, after}) {
        const qint64 t = naive - offset;
        if (offsetAt(t) == offset && (!best || t < *best))
            best = t;
    }
    if (!best) {
        // Skipped: the change of offset lies between the two readings.
        qint64 lo = std::min(naive - before, naive - after);
        qint64 hi = std::max(naive - before, naive - after);
        const int loOffset = offsetAt(lo);
        // Halves the range down to one second, keeping lo on the old offset and hi past the
        // change. For 01:30 with clocks going from +0 to +1 h at 01:00 UTC, the range 00:30 to
        // 01:30 UTC closes on 01:00 UTC, which is 02:00 local.
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            (offsetAt(mid) == loOffset ? lo : hi) = mid;
        }
        best = hi;
    }
    return QDateTime::fromSecsSinceEpoch(*best, zone);
}

} // namespace

QDateTime CountdownSettings::endDate(const QDateTime &from, const QTimeZone &zone) const
{
    if (mode == CountdownMode::duration) {
        // Widened before multiplying so that large minutes cannot overflow an int. Seconds may
        // exceed 59: 1 minute and 90 seconds make 150 s, while a negative total ends at once.
        const qint64 total = qint64(minutes) * 60 + qint64(seconds);
        return from.addSecs(std::max<qint64>(0, total));
    }
    const std::vector<long long> numbers = timeNumbers(targetTime);
    if (numbers.empty() || numbers[0] < 0 || numbers[0] > 23)
        return from;
    const int hour = int(numbers[0]);
    // An hour out of range rejects the whole time, but minutes are only clamped: "19:75" means
    // 19:59 and "19" means 19:00. Further numbers are ignored.
    const int minute = numbers.size() > 1 ? int(std::clamp<long long>(numbers[1], 0, 59)) : 0;
    const QDate day = from.toTimeZone(zone).date();
    std::optional<QDateTime> end = atTime(day, hour, minute, zone);
    if (!end)
        return from;
    // With a target of 19:00, a start at 19:00:45 keeps today's moment, already past, while a
    // start at 19:02 moves on to tomorrow. Adding a calendar day and resolving it again keeps the
    // wall-clock time right across a clock change.
    if (end->toMSecsSinceEpoch() < from.toMSecsSinceEpoch() - 60'000) {
        if (auto next = atTime(day.addDays(1), hour, minute, zone))
            end = next;
    }
    return *end;
}

} // namespace tvx
