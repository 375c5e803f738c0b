#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tvx {

// An AMF0 value: the subset an RTMP publisher builds and reads. Members of
// objects and ECMA arrays keep their order and their duplicates.
class AMF {
public:
    enum class Type { Number, Bool, String, Object, Ecma, Array, Null, Undefined };
    using Member = std::pair<QString, AMF>;
    using Members = std::vector<Member>;

    // Containers nested deeper than this in received data yield no value.
    static constexpr int kMaxDepth = 32;
    // A strict array never yields more elements than this.
    static constexpr quint32 kMaxArrayElements = 10000;

    AMF() = default; // null
    static AMF number(double value);
    static AMF boolean(bool value);
    static AMF string(const QString &value);
    static AMF object(Members members = {});
    static AMF ecma(Members members = {});
    static AMF array(std::vector<AMF> items = {});
    static AMF null() { return AMF(); }
    static AMF undefined();

    Type type() const { return type_; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    double toNumber() const { return number_; }
    bool toBool() const { return bool_; }
    const QString &toString() const { return string_; }
    const Members &members() const { return members_; }
    const std::vector<AMF> &items() const { return items_; }

    // On an object or ECMA array: the value of the first member with this
    // exact key; null pointer when there is none or on any other type.
    const AMF *operator[](const QString &key) const;

    // Appends the AMF0 encoding, type marker first.
    void write(QByteArray &out) const;
    QByteArray encoded() const;

    // Decodes consecutive values until the data ends or one cannot be read.
    static std::vector<AMF> decodeAll(const QByteArray &data);

    bool operator==(const AMF &other) const;

private:
    static bool read(const QByteArray &data, qsizetype &cursor, int depth, AMF &out);
    static bool props(const QByteArray &data, qsizetype &cursor, int depth, Members &out);
    static void writeKey(const QString &key, QByteArray &out);

    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    QString string_;
    Members members_;
    std::vector<AMF> items_;
};

// Printable form for test failures and diagnostics.
QString describe(const AMF &value);

} // namespace tvx
