/*
 * Swaps the long string values of a JSON document for short numbered markers and hands the decoded
 * texts back while the rest is read. The constructor scans the raw bytes literal by literal,
 * decodes the long ones side by side and builds a second document around the markers. That
 * document is then parsed with a Reading alive, so that restore, on the same thread, finds the
 * texts through a thread-local pointer. Each marker given back sets a flag, and allTaken tells
 * afterwards whether the reading missed one.
 */
#include "core/LongTexts.h"

#include "core/Prefault.h"
#include "core/SideBySide.h"

#include <QRandomGenerator>

#include <cstdint>
#include <cstring>
#include <utility>

namespace tvx {

namespace {

// One pointer per thread: a Reading on one thread never makes restore answer on another.
thread_local LongTexts *active = nullptr;

// The closing quote of the literal whose content starts at `from`, or `end`:
// the first quote not escaped by an odd run of backslashes.
const char *closingQuote(const char *from, const char *end)
{
    for (const char *p = from; p < end;) {
        const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (!quote)
            return end;
        // The run is counted back to `from` at most. One backslash before the quote is odd and
        // escapes it; two are an escaped backslash, so the quote closes the literal.
        const char *run = quote;
        while (run > from && run[-1] == '\\')
            --run;
        if ((quote - run) % 2 == 0)
            return quote;
        p = quote + 1;
    }
    return end;
}

// A literal followed by a colon is an object's key.
bool isKey(const char *after, const char *end)
{
    while (after < end && (*after == ' ' || *after == '\t' || *after == '\n' || *after == '\r'))
        ++after;
    return after < end && *after == ':';
}

bool hex4(const uchar *p, const uchar *stop, char32_t &out)
{
    if (stop - p < 4)
        return false;
    out = 0;
    // Each digit moves the earlier ones up by four bits: 00E9 gives 0xE9.
    for (int i = 0; i < 4; ++i) {
        const uchar c = p[i];
        out <<= 4;
        if (c >= '0' && c <= '9')
            out |= char32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            out |= char32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            out |= char32_t(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// Eight plain ASCII bytes: no high bit, no backslash.
bool plainWord(const uchar *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    // A backslash byte becomes zero here, and subtracting one from a zero byte sets its high bit.
    // A borrow can flag the byte above too, but only when a true zero lies below it, so the answer
    // for the whole word stays exact.
    const std::uint64_t backslashes = w ^ (ones * '\\');
    return ((w | ((backslashes - ones) & ~backslashes)) & highs) == 0;
}

// One escape at `p` (just past the backslash); false when Qt would read it
// otherwise or the decoder is not sure of it.
bool escape(const uchar *&p, const uchar *stop, char16_t *&out)
{
    if (p >= stop)
        return false;
    const uchar e = *p++;
    switch (e) {
    case '"': *out++ = u'"'; return true;
    case '\\': *out++ = u'\\'; return true;
    case '/': *out++ = u'/'; return true;
    case 'b': *out++ = u'\b'; return true;
    case 'f': *out++ = u'\f'; return true;
    case 'n': *out++ = u'\n'; return true;
    case 'r': *out++ = u'\r'; return true;
    case 't': *out++ = u'\t'; return true;
    case 'u': break;
    default: return false;
    }
    char32_t unit = 0;
    if (!hex4(p, stop, unit))
        return false;
    p += 4;
    if (QChar::isLowSurrogate(unit))
        return false;
    if (!QChar::isHighSurrogate(unit)) {
        *out++ = char16_t(unit);
        return true;
    }
    char32_t low = 0;
    if (stop - p < 6 || p[0] != '\\' || p[1] != 'u' || !hex4(p + 2, stop, low) || !QChar::isLowSurrogate(low))
        return false;
    p += 6;
    *out++ = char16_t(unit);
    *out++ = char16_t(low);
    return true;
}

// One UTF-8 sequence of two to four bytes, strictly formed.
bool utf8(const uchar *&p, const uchar *stop, char16_t *&out)
{
    const uchar b = *p;
    int more = 0;
    char32_t uc = 0, least = 0;
    // 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5 upwards
    // lies past the last code point, so none of them is accepted as a first byte.
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1, uc = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, uc = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3, uc = b & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (stop - p <= more)
        return false;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        uc = (uc << 6) | (p[i] & 0x3F);
    }
    // `least` catches overlong forms: E0 80 AF has the right shape but decodes to 0x2F, below
    // 0x800.
    if (uc < least || uc > QChar::LastValidCodePoint || QChar::isSurrogate(uc) || QChar::isNonCharacter(uc))
        return false;
    p += more + 1;
    if (QChar::requiresSurrogates(uc)) {
        *out++ = QChar::highSurrogate(uc);
        *out++ = QChar::lowSurrogate(uc);
    } else {
        *out++ = char16_t(uc);
    }
    return true;
}

} // namespace

QString LongTexts::decodeLiteral(const char *begin, const char *end)
{
    // No byte gives more than one UTF-16 unit, nor four bytes more than two.
    QString text(end - begin, Qt::Uninitialized);
    char16_t *const first = reinterpret_cast<char16_t *>(text.data());
    prefault(first, size_t(text.size()) * sizeof(char16_t));
    char16_t *out = first;
    const auto *p = reinterpret_cast<const uchar *>(begin);
    const auto *const stop = reinterpret_cast<const uchar *>(end);
    while (p < stop) {
        // The fast path is tried again after each single step below, so one accented letter costs
        // one slow step and not the rest of the text. The last few bytes, under eight, go one by
        // one.
        while (stop - p >= 8 && plainWord(p)) {
            for (int i = 0; i < 8; ++i)
                out[i] = p[i];
            out += 8, p += 8;
        }
        if (p == stop)
            break;
        const uchar b = *p;
        if (b == '\\') {
            ++p;
            if (!escape(p, stop, out))
                return {};
        } else if (b < 0x80) {
            *out++ = b;
            ++p;
        } else if (!utf8(p, stop, out)) {
            return {};
        }
    }
    text.truncate(out - first);
    if (text.isNull())  // an empty literal is a text, not "unsure"
        text = QStringLiteral("");
    return text;
}

namespace {

// A long literal: from its opening quote to its closing one, and its text.
struct Literal {
    const char *open;
    const char *close;
    QString text;
};

} // namespace

LongTexts::LongTexts(const QByteArray &json)
{
    const char *const data = json.constData();
    const char *const end = data + json.size();
    std::vector<Literal> literals;
    // Each round resumes past a closing quote, so the next quote found opens a literal. An
    // unclosed literal ends the scan, and the bytes from there on are copied unchanged.
    for (const char *p = data; p < end;) {
        const auto *open = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (!open)
            break;
        const char *close = closingQuote(open + 1, end);
        if (close == end)
            break;
        if (close + 1 - open >= threshold && !isKey(close + 1, end))
            literals.push_back({open, close, QString()});
        p = close + 1;
    }
    // Decoded side by side: a show of many long texts keeps the start waiting
    // for a share of their decoding only.
    sideBySide(literals.size(), [&literals](size_t i) {
        literals[i].text = decodeLiteral(literals[i].open + 1, literals[i].close);
    });
    std::vector<std::pair<const char *, const char *>> lifted;  // from the opening quote to past the closing one
    for (Literal &literal : literals) {
        // Refused literals are skipped in both lists at once, so texts_[i] and lifted[i] stay a
        // pair; that i is the number written in the marker.
        if (!literal.text.isNull()) {
            texts_.push_back(std::move(literal.text));
            lifted.emplace_back(literal.open, literal.close + 1);
        }
    }
    // document_ is still empty here, so document() is of use only when empty() is false.
    if (texts_.empty())
        return;
    taken_.assign(texts_.size(), false);
    prefix_ = QStringLiteral("@tvx-long-text:%1:").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray prefix = prefix_.toLatin1();
    qsizetype size = json.size();
    // The 24 covers the two quotes and an index of up to 20 digits, so the reserved size is enough
    // for every append.
    for (const auto &[from, to] : lifted)
        size -= (to - from) - (prefix.size() + 24);
    document_.reserve(size);
    const char *from = data;
    for (size_t i = 0; i < lifted.size(); ++i) {
        document_.append(from, lifted[i].first - from);
        document_ += '"';
        document_ += prefix;
        document_ += QByteArray::number(qulonglong(i));
        document_ += '"';
        from = lifted[i].second;
    }
    document_.append(from, end - from);
}

bool LongTexts::allTaken() const
{
    for (const bool taken : taken_)
        if (!taken)
            return false;
    return true;
}

bool LongTexts::markedIn(const QStringList &lines) const
{
    // Every line contains an empty prefix, so without this test a document with nothing lifted
    // would claim a mark.
    if (prefix_.isEmpty())
        return false;
    for (const QString &line : lines)
        if (line.contains(prefix_))
            return true;
    return false;
}

// The outer reading is kept and put back by the destructor, so readings can nest; they must end in
// reverse order, on the thread that began them.
LongTexts::Reading::Reading(LongTexts &texts) : previous_(std::exchange(active, &texts)) {}

LongTexts::Reading::~Reading() { active = previous_; }

void LongTexts::restore(QString &text)
{
    LongTexts *const texts = active;
    // Twenty digits hold the largest qulonglong. The length tests come first, so most texts are
    // turned away without comparing characters.
    if (!texts || text.size() <= texts->prefix_.size() || text.size() > texts->prefix_.size() + 20 ||
        !text.startsWith(texts->prefix_))
        return;
    bool ok = false;
    const qulonglong i = QStringView(text).mid(texts->prefix_.size()).toULongLong(&ok);
    // This also stops a plain "12" when nothing was lifted: the prefix is then empty and matches,
    // but texts_ has no entry.
    if (!ok || i >= texts->texts_.size())
        return;
    texts->taken_[i] = true;
    text = texts->texts_[i];
}

} // namespace tvx
