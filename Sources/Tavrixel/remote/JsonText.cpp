/*
 * Builds compact JSON by appending to one byte array, where a single flag decides whether a comma
 * goes before the next item. Keys and values both pass through item(), and key() sets the flag
 * again so that its value follows the colon directly. JsonEntries gives each entry a writer of its
 * own, so entries may arrive in any order; sorted() then orders them and settles duplicates, and
 * object() joins the finished texts.
 */
#include "remote/JsonText.h"

#include "core/TextRoom.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tvx {

namespace {

// A text QJsonDocument writes in its own way (a lone surrogate): written by it.
QByteArray escapedByQt(const QString &v)
{
    // The value is wrapped in an array of one and the brackets are cut off: ["a"] is 5 bytes, and
    // the 3 from index 1 are "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

bool hasLoneSurrogate(const QString &v)
{
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c.isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

void appendEscaped(QByteArray &out, const QString &v)
{
    // Must come before toUtf8(), which cannot encode a lone surrogate.
    if (hasLoneSurrogate(v)) {
        out += escapedByQt(v);
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = v.toUtf8();
    for (const char ch : utf8) {
        const auto u = uchar(ch);
        // Bytes of multi-byte characters are 0x80 and up and pass unchanged; compared as a signed
        // char they would be negative and fall below 0x20.
        if (u >= 0x20 && u != '"' && u != '\\') {
            out += ch;
            continue;
        }
        out += '\\';
        switch (u) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\b': out += 'b'; break;
        case '\f': out += 'f'; break;
        case '\n': out += 'n'; break;
        case '\r': out += 'r'; break;
        case '\t': out += 't'; break;
        default:
            out += "u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    out += '"';
}

} // namespace

// The name is written without escaping, so it must hold no quote, backslash or control character.
void JsonText::key(const char *name)
{
    item();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    first_ = true;
}

void JsonText::value(bool v)
{
    item();
    out_ += v ? "true" : "false";
}

void JsonText::value(qint64 v)
{
    item();
    out_ += QByteArray::number(v);
}

void JsonText::value(double v)
{
    item();
    // JSON has no infinity or NaN, so both become null.
    out_ += std::isfinite(v) ? QByteArray::number(v, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
}

void JsonText::value(const QString &v)
{
    item();
    if (v.size() <= TextRoom::shown)
        return appendEscaped(out_, v);
    // A book read from a file would be written, hashed and sent at every answer.
    appendEscaped(out_, TextRoom::cut(v, TextRoom::shown) + QChar(0x2026));
}

void JsonText::value(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return value(v.toBool());
    case QJsonValue::String: return value(v.toString());
    case QJsonValue::Double:
        // Qt reports integers as Double too; sending them through double would lose digits above
        // 2^53, as in 9007199254740993.
        if (v.toVariant().typeId() == QMetaType::LongLong)
            return value(v.toInteger());
        return value(v.toDouble());
    // Texts nested in arrays and objects are written by Qt, and so are not cut at TextRoom::shown.
    default: {
        item();
        const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        out_ += array.mid(1, array.size() - 2);
    }
    }
}

JsonText &JsonEntries::add(QByteArray key)
{
    return entries_.emplace_back(std::move(key), JsonText()).second;
}

JsonEntries::Texts JsonEntries::sorted()
{
    std::vector<size_t> order(entries_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stability keeps equal keys in insertion order: keys b, a, b give the order 1, 0, 2, then
    // index 0 is skipped and the last b stands.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return entries_[a].first < entries_[b].first; });
    Texts texts;
    texts.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        auto &[key, writer] = entries_[order[i]];
        if (i + 1 < order.size() && entries_[order[i + 1]].first == key)
            continue;  // a later entry of the same key stands
        texts.emplace_back(key, writer.take());
    }
    return texts;
}

QByteArray JsonEntries::object(const Texts &entries)
{
    // Only an estimate: 2 for the braces, 8 per entry for quotes, colon and escapes.
    qsizetype size = 2;
    for (const auto &[key, value] : entries)
        size += key.size() + value.size() + 8;
    QByteArray out;
    out.reserve(size);
    out += '{';
    for (const auto &[key, value] : entries) {
        if (out.size() > 1)
            out += ',';
        JsonText name;
        name.value(QString::fromUtf8(key));
        out += name.take();
        out += ':';
        out += value;
    }
    out += '}';
    return out;
}

} // namespace tvx
