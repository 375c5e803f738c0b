/*
 * Turns a whole show into JSON text and back. Writing goes through `toJson`, then out as compact
 * text or through `indented` for the readable form. Reading goes through `decode`, which first
 * tries a copy of the text with its long strings lifted out and falls back to the original bytes;
 * both attempts end in `decodeDocument` and `fromJson`. Text that cannot be parsed to an object
 * yields no state, whereas a bad field costs only that field, which keeps its default.
 */
#include "core/show/SavedState.h"

#include "core/LongTexts.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tvx {

namespace {

// A domain section is kept verbatim; only its being an object is checked.
bool readSection(json::Reader &r, const QString &key, QJsonObject &out)
{
    // An absent section is no error: `out` stays as it was and no reason is recorded.
    if (!r.has(key))
        return false;
    const QJsonValue v = r.object().value(key);
    if (!v.isObject())
        return r.fail(key, QStringLiteral("não é um objeto"));
    out = v.toObject();
    return true;
}

// Reads into 64 bits first so that the range can be checked before narrowing. Cast directly,
// 4294967296 would wrap to 0 and pass for a real mode; here it is refused, and `out` keeps its
// value.
bool readModeID(json::Reader &r, const QString &key, std::optional<quint32> &out)
{
    qint64 value = 0;
    if (!r.read(key, value))
        return false;
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max()))
        return r.fail(key, QStringLiteral("fora do intervalo (%1)").arg(json::displayNumber(double(value))));
    out = quint32(value);
    return true;
}

// Lays out compact JSON text exactly as Qt's indented writer does. Qt's own
// indented writer builds a new indent string for every line, which makes a
// large project file several times slower to write than the compact form.
QByteArray indented(const QByteArray &compact)
{
    QByteArray out;
    // Only a first guess at the indented size; the array still grows if deep nesting needs more.
    out.reserve(compact.size() * 3);
    int depth = 0;
    // Breaks the line and indents by four spaces per level.
    auto newline = [&](int level) {
        out += '\n';
        out.append(qsizetype(level) * 4, ' ');
    };
    const qsizetype n = compact.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = compact[i];
        switch (c) {
        // A string is copied whole, so braces, commas and colons inside it cause no layout. After
        // a backslash the next byte is copied unseen, which keeps an escaped quote from ending the
        // string early.
        case '"':
            out += c;
            for (++i; i < n; ++i) {
                out += compact[i];
                if (compact[i] == '\\' && i + 1 < n)
                    out += compact[++i];
                else if (compact[i] == '"')
                    break;
            }
            break;
        case '{':
        case '[':
            out += c;
            ++depth;
            // An empty container gets a bare line break here and its indent from the closing
            // branch, because Qt puts the closing bracket on a line of its own. At depth 1, `{}`
            // becomes `{`, a newline, four spaces and `}`.
            if (i + 1 < n && (compact[i + 1] == '}' || compact[i + 1] == ']'))
                out += '\n';
            else
                newline(depth);
            break;
        case '}':
        case ']':
            --depth;
            // In compact text an opening bracket directly before a closing one means an empty
            // container, whose line break is already written. Calling `newline` here would add a
            // second one.
            if (compact[i - 1] == '{' || compact[i - 1] == '[')
                out.append(qsizetype(depth) * 4, ' ');
            else
                newline(depth);
            out += c;
            break;
        // `{"a":[1,2]}` puts 1 and 2 on separate lines with eight spaces each, since both brackets
        // are open and `depth` is 2.
        case ',':
            out += c;
            newline(depth);
            break;
        case ':':
            out += ": ";
            break;
        default:
            out += c;
        }
    }
    // Qt's indented form ends with a newline, so this one must too.
    out += '\n';
    return out;
}

// The whole text through Qt's parser.
std::optional<SavedState> decodeDocument(const QByteArray &bytes, json::Issues *issues)
{
    // Syntax and shape are checked apart: `[1]` parses without error but is refused below for not
    // being an object. Past both checks a state is returned, whatever `fromJson` finds wrong in
    // single fields.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (issues)
            issues->add(QStringLiteral("estado: o texto não é JSON válido (%1, posição %2)")
                            .arg(error.errorString())
                            .arg(error.offset));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (issues)
            issues->add(QStringLiteral("estado: o documento não é um objeto JSON"));
        return std::nullopt;
    }
    return SavedState::fromJson(doc.object(), issues);
}

} // namespace

// Each call makes new ids, so two sample rundowns hold the same texts under different ids.
std::vector<LowerThird> SavedState::sampleRundown()
{
    return {
        LowerThird{QUuid::createUuid(), QStringLiteral("Mariana Albuquerque"),
                   QStringLiteral("Repórter"), std::nullopt},
        LowerThird{QUuid::createUuid(), QStringLiteral("Roberto Figueiredo"),
                   QStringLiteral("Secretário de Cultura"), std::nullopt},
        LowerThird{QUuid::createUuid(), QStringLiteral("AO VIVO"),
                   QStringLiteral("Ribeirão Preto — SP"), std::nullopt},
    };
}

// Optional values that are unset are left out rather than written as null; on reading, the missing
// key leaves the member empty again. A key added here needs its counterpart in `fromJson`, or it
// is lost on the next load.
QJsonObject SavedState::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("rundown"), json::toArray(rundown));
    o.insert(QLatin1StringView("styles"), json::toArray(styles));
    if (defaultStyleID)
        o.insert(QLatin1StringView("defaultStyleID"), json::uuidString(*defaultStyleID));
    o.insert(QLatin1StringView("global"), global.toJson());
    o.insert(QLatin1StringView("crawlText"), crawlText);
    o.insert(QLatin1StringView("crawlSpeed"), crawlSpeed);
    if (logoPath)
        o.insert(QLatin1StringView("logoPath"), *logoPath);
    o.insert(QLatin1StringView("clockSeconds"), clockSeconds);
    o.insert(QLatin1StringView("transition"), transition);
    o.insert(QLatin1StringView("autoOut"), autoOut);
    o.insert(QLatin1StringView("autoAdvance"), autoAdvance);
    o.insert(QLatin1StringView("premultiplied"), premultiplied);
    o.insert(QLatin1StringView("keyMode"), storedValue(keyMode));
    if (lastDeviceName)
        o.insert(QLatin1StringView("lastDeviceName"), *lastDeviceName);
    // Widened because `qint64` is an integer type `QJsonValue` accepts and it holds every
    // `quint32`; an `int` would turn values above 2147483647 negative.
    if (lastModeID)
        o.insert(QLatin1StringView("lastModeID"), qint64(*lastModeID));
    o.insert(QLatin1StringView("screen"), screen.toJson());
    if (linkedSheetPath)
        o.insert(QLatin1StringView("linkedSheetPath"), *linkedSheetPath);
    o.insert(QLatin1StringView("match"), match.toJson());
    o.insert(QLatin1StringView("media"), media);
    o.insert(QLatin1StringView("church"), church.toJson());
    o.insert(QLatin1StringView("stream"), stream.toJson());
    return o;
}

SavedState SavedState::fromJson(const QJsonObject &object, json::Issues *issues,
                                const QString &context)
{
    json::Reader r(object, context, issues);
    // Starts with the member defaults, so whatever the reads below leave untouched is already
    // valid.
    SavedState s;
    r.readList(QStringLiteral("rundown"), s.rundown);
    r.readList(QStringLiteral("styles"), s.styles);
    // The show is never left without styles: an empty list gets the presets. An empty rundown has
    // no such fallback here.
    if (s.styles.empty())
        s.styles = LTStyle::presets();
    r.read(QStringLiteral("defaultStyleID"), s.defaultStyleID);
    r.readObject(QStringLiteral("global"), s.global);
    r.read(QStringLiteral("crawlText"), s.crawlText);
    r.read(QStringLiteral("crawlSpeed"), s.crawlSpeed);
    r.read(QStringLiteral("logoPath"), s.logoPath);
    r.read(QStringLiteral("clockSeconds"), s.clockSeconds);
    r.read(QStringLiteral("transition"), s.transition);
    r.read(QStringLiteral("autoOut"), s.autoOut);
    r.read(QStringLiteral("autoAdvance"), s.autoAdvance);
    r.read(QStringLiteral("premultiplied"), s.premultiplied);
    readKeyMode(r, QStringLiteral("keyMode"), s.keyMode);
    r.read(QStringLiteral("lastDeviceName"), s.lastDeviceName);
    readModeID(r, QStringLiteral("lastModeID"), s.lastModeID);
    r.readObject(QStringLiteral("screen"), s.screen);
    r.read(QStringLiteral("linkedSheetPath"), s.linkedSheetPath);
    r.readObject(QStringLiteral("match"), s.match);
    // The result is ignored on purpose of the format: a missing or malformed section leaves
    // `media` an empty object and the remaining keys are still read.
    readSection(r, QStringLiteral("media"), s.media);
    r.readObject(QStringLiteral("church"), s.church);
    r.readObject(QStringLiteral("stream"), s.stream);
    return s;
}

// The base of both stored forms, since `encodePretty` only re-spaces this text.
QByteArray SavedState::encodeCompact() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

QByteArray SavedState::encodePretty() const
{
    // QJsonObject keeps its keys sorted, so the indented text is sorted too.
    return indented(encodeCompact());
}

std::optional<SavedState> SavedState::decode(const QByteArray &bytes, json::Issues *issues)
{
    // Qt's parser would touch several times each megabyte text's size in
    // fresh memory; lifted out, each is decoded once. A lifted text that no
    // reader took back was read some other way, so the original bytes are
    // read instead, and the result is exactly theirs.
    LongTexts texts(bytes);
    // With nothing lifted out, the first attempt would gain nothing, so the original bytes are
    // parsed directly.
    if (!texts.empty()) {
        // Works on a copy of the issues, so an abandoned first attempt leaves no reasons in the
        // caller's list and the second one does not report them twice.
        json::Issues lifted = issues ? *issues : json::Issues{};
        std::optional<SavedState> state;
        {
            // The scope matters: the `Reading` must exist while the fields are read and is gone
            // before the outcome is judged.
            const LongTexts::Reading reading(texts);
            state = decodeDocument(texts.document(), &lifted);
        }
        // The attempt counts only if it gave a state, every lifted text was taken back, and no
        // reason quotes a marker in place of the real text. Any doubt falls through to the
        // original bytes.
        if (state && texts.allTaken() && !texts.markedIn(lifted.reasons)) {
            if (issues)
                *issues = std::move(lifted);
            return state;
        }
    }
    // Also the path for broken text, so the position in the reported reason refers to the bytes
    // the caller passed.
    return decodeDocument(bytes, issues);
}

} // namespace tvx
