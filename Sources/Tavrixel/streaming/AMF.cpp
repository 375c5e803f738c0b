/*
 * Encodes and decodes AMF0, the typed value format of RTMP commands. A value is a type tag plus
 * the field that belongs to it, set by the factory functions. Writing recurses through nested
 * values and appends big-endian bytes to one shared array. Reading passes a single cursor through
 * all its helpers, each of which checks the remaining length before it takes bytes. Decoding ends
 * at the first value that is cut off or unknown, and the values completed before it are returned.
 */
#include "streaming/AMF.h"

#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace tvx {

namespace {

// High byte first: 258 is written as 01 02.
void putU16(QByteArray &out, quint32 v)
{
    char b[2];
    qToBigEndian<quint16>(quint16(v), b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian<quint32>(v, b);
    out.append(b, 4);
}

// On false neither the cursor nor `out` has changed.
bool u16(const QByteArray &data, qsizetype &cursor, quint32 &out)
{
    if (data.size() - cursor < 2)
        return false;
    out = qFromBigEndian<quint16>(data.constData() + cursor);
    cursor += 2;
    return true;
}

bool u32(const QByteArray &data, qsizetype &cursor, quint32 &out)
{
    if (data.size() - cursor < 4)
        return false;
    out = qFromBigEndian<quint32>(data.constData() + cursor);
    cursor += 4;
    return true;
}

bool utf8(const QByteArray &data, qsizetype &cursor, quint32 length, QString &out)
{
    // The length is in bytes, not characters. Comparing in 64 bits keeps an announced length of up
    // to 4 GB from wrapping round to a small or negative number.
    if (quint64(data.size() - cursor) < length)
        return false;
    out = QString::fromUtf8(data.constData() + cursor, qsizetype(length));
    cursor += length;
    return true;
}

} // namespace

AMF AMF::number(double value)
{
    AMF v;
    v.type_ = Type::Number;
    v.number_ = value;
    return v;
}

AMF AMF::boolean(bool value)
{
    AMF v;
    v.type_ = Type::Bool;
    v.bool_ = value;
    return v;
}

AMF AMF::string(const QString &value)
{
    AMF v;
    v.type_ = Type::String;
    v.string_ = value;
    return v;
}

AMF AMF::object(Members members)
{
    AMF v;
    v.type_ = Type::Object;
    v.members_ = std::move(members);
    return v;
}

// Holds the same kind of members as object(); the type decides the marker and whether a count is
// written.
AMF AMF::ecma(Members members)
{
    AMF v;
    v.type_ = Type::Ecma;
    v.members_ = std::move(members);
    return v;
}

AMF AMF::array(std::vector<AMF> items)
{
    AMF v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}

AMF AMF::undefined()
{
    AMF v;
    v.type_ = Type::Undefined;
    return v;
}

const AMF *AMF::operator[](const QString &key) const
{
    if (type_ != Type::Object && type_ != Type::Ecma)
        return nullptr;
    // Searches in stored order, so the first of several equal keys wins. The pointer leads into
    // this value and must not outlive it.
    for (const Member &m : members_) {
        if (m.first == key)
            return &m.second;
    }
    return nullptr;
}

// Keys carry no type marker, just a 16-bit byte length and UTF-8: "ab" becomes 00 02 61 62.
void AMF::writeKey(const QString &key, QByteArray &out)
{
    const QByteArray bytes = key.toUtf8();
    putU16(out, quint32(bytes.size()));
    out.append(bytes);
}

void AMF::write(QByteArray &out) const
{
    switch (type_) {
    case Type::Number: {
        out.append(char(0x00));
        quint64 bits;
        // Copies the raw bits of the double so they can be put in big-endian order: 1.0 becomes 3F
        // F0 and six zero bytes after the marker.
        std::memcpy(&bits, &number_, 8);
        char b[8];
        qToBigEndian<quint64>(bits, b);
        out.append(b, 8);
        break;
    }
    case Type::Bool:
        out.append(char(0x01));
        out.append(char(bool_ ? 1 : 0));
        break;
    case Type::String: {
        const QByteArray bytes = string_.toUtf8();
        // Measured in UTF-8 bytes, not characters. 65535 is the most a 16-bit length can hold;
        // from 65536 on, the long string marker with a 32-bit length is used.
        if (bytes.size() < 65536) {
            out.append(char(0x02));
            putU16(out, quint32(bytes.size()));
        } else {
            out.append(char(0x0C));
            putU32(out, quint32(bytes.size()));
        }
        out.append(bytes);
        break;
    }
    case Type::Object:
    case Type::Ecma:
        if (type_ == Type::Object) {
            out.append(char(0x03));
        } else {
            out.append(char(0x08));
            putU32(out, quint32(members_.size()));
        }
        for (const Member &m : members_) {
            writeKey(m.first, out);
            m.second.write(out);
        }
        // An empty key followed by 09 closes the list. The explicit length is needed because the
        // literal begins with zero bytes, which would otherwise end it.
        out.append("\x00\x00\x09", 3);
        break;
    case Type::Array:
        out.append(char(0x0A));
        putU32(out, quint32(items_.size()));
        for (const AMF &item : items_)
            item.write(out);
        break;
    case Type::Null:
        out.append(char(0x05));
        break;
    case Type::Undefined:
        out.append(char(0x06));
        break;
    }
}

QByteArray AMF::encoded() const
{
    QByteArray out;
    write(out);
    return out;
}

bool AMF::props(const QByteArray &data, qsizetype &cursor, int depth, Members &out)
{
    for (;;) {
        quint32 length;
        if (!u16(data, cursor, length))
            return false;
        // An empty key ends the members. The 09 after it is taken when present, but a list without
        // it is accepted too.
        if (length == 0) {
            if (cursor < data.size() && quint8(data[cursor]) == 0x09)
                ++cursor;
            return true;
        }
        QString key;
        if (!utf8(data, cursor, length, key))
            return false;
        AMF value;
        // The depth passed in already counts this container, so it goes on to the members
        // unchanged.
        if (!read(data, cursor, depth, value))
            return false;
        out.emplace_back(std::move(key), std::move(value));
    }
}

bool AMF::read(const QByteArray &data, qsizetype &cursor, int depth, AMF &out)
{
    // Every value needs at least its marker byte. After a false result the cursor may stand in the
    // middle of a value, so callers give up instead of trying again.
    if (cursor >= data.size())
        return false;
    const quint8 marker = quint8(data[cursor]);
    ++cursor;
    quint32 length;
    switch (marker) {
    case 0x00: {
        if (data.size() - cursor < 8)
            return false;
        const quint64 bits = qFromBigEndian<quint64>(data.constData() + cursor);
        cursor += 8;
        double value;
        std::memcpy(&value, &bits, 8);
        out = number(value);
        return true;
    }
    case 0x01:
        if (cursor >= data.size())
            return false;
        // Any byte other than zero counts as true.
        out = boolean(data[cursor] != 0);
        ++cursor;
        return true;
    case 0x02:
    case 0x0C: {
        // The two string forms differ only in the width of their length field.
        if (!(marker == 0x02 ? u16(data, cursor, length) : u32(data, cursor, length)))
            return false;
        QString text;
        if (!utf8(data, cursor, length, text))
            return false;
        out = string(text);
        return true;
    }
    case 0x03:
    case 0x08: {
        // Each nested container goes one level deeper, starting from 0 in decodeAll(). The limit
        // keeps deeply nested input from exhausting the stack.
        if (depth >= kMaxDepth)
            return false;
        // The count is read only to move past it; the empty key is what ends the members.
        if (marker == 0x08 && !u32(data, cursor, length))
            return false;
        Members members;
        if (!props(data, cursor, depth + 1, members))
            return false;
        out = marker == 0x03 ? object(std::move(members)) : ecma(std::move(members));
        return true;
    }
    case 0x0A: {
        if (depth >= kMaxDepth)
            return false;
        quint32 count;
        if (!u32(data, cursor, count))
            return false;
        count = std::min(count, kMaxArrayElements);
        std::vector<AMF> items;
        // Never trust the announced count for memory: each element takes a byte.
        items.reserve(std::min<qsizetype>(count, data.size() - cursor));
        for (quint32 i = 0; i < count; ++i) {
            AMF item;
            // One element that cannot be read rejects the whole array, including the elements
            // before it.
            if (!read(data, cursor, depth + 1, item))
                return false;
            items.push_back(std::move(item));
        }
        out = array(std::move(items));
        return true;
    }
    case 0x05:
        out = null();
        return true;
    case 0x06:
        out = undefined();
        return true;
    // A date: eight bytes of time and two of time zone are skipped, and the value reads as
    // undefined, so whatever follows it can still be decoded.
    case 0x0B:
        if (data.size() - cursor < 10)
            return false;
        cursor += 10;
        out = undefined();
        return true;
    default:
        // The length of an unknown type cannot be told, so there is no way to skip over it.
        return false;
    }
}

std::vector<AMF> AMF::decodeAll(const QByteArray &data)
{
    std::vector<AMF> values;
    qsizetype cursor = 0;
    // Each successful read takes at least the marker byte, so the loop always moves forward.
    while (cursor < data.size()) {
        AMF value;
        if (!read(data, cursor, 0, value))
            break;
        values.push_back(std::move(value));
    }
    return values;
}

bool AMF::operator==(const AMF &o) const
{
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case Type::Number:
        // A NaN is unequal even to itself, so two of them are matched explicitly; a value holding
        // one still equals its own copy.
        return number_ == o.number_ || (number_ != number_ && o.number_ != o.number_);
    case Type::Bool:
        return bool_ == o.bool_;
    case Type::String:
        return string_ == o.string_;
    case Type::Object:
    // The types already match here, so an object never equals an ECMA array with the same members.
    // The order of the members counts.
    case Type::Ecma:
        return members_ == o.members_;
    case Type::Array:
        return items_ == o.items_;
    case Type::Null:
    case Type::Undefined:
        return true;
    }
    return false;
}

QString describe(const AMF &v)
{
    switch (v.type()) {
    case AMF::Type::Number:
        // 17 significant digits are enough to tell any two doubles apart, at the price of 0.1
        // showing as 0.10000000000000001.
        return QString::number(v.toNumber(), 'g', 17);
    case AMF::Type::Bool:
        return v.toBool() ? "true" : "false";
    case AMF::Type::String:
        return '"' + v.toString() + '"';
    case AMF::Type::Object:
    case AMF::Type::Ecma: {
        QStringList parts;
        // Nested values are described by recursion, so the text follows the shape of the whole
        // tree, with members in stored order.
        for (const auto &m : v.members())
            parts << m.first + ": " + describe(m.second);
        return (v.type() == AMF::Type::Ecma ? "ecma{" : "{") + parts.join(", ") + "}";
    }
    case AMF::Type::Array: {
        QStringList parts;
        for (const auto &i : v.items())
            parts << describe(i);
        return "[" + parts.join(", ") + "]";
    }
    case AMF::Type::Null:
        return "null";
    case AMF::Type::Undefined:
        return "undefined";
    }
    return {};
}

} // namespace tvx
