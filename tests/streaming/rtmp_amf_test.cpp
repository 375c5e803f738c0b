/*
 * Pins down the bytes that AMF values are written as and what the decoder makes of whole, odd and
 * damaged input. Values are compared with exact bytes, then written one after another into a
 * buffer and read back with decodeAll, which returns a list of the values it could complete. The
 * remaining tests feed it handmade bytes: tolerated deviations, the limits on array length and
 * nesting, and random data that it only has to survive.
 */
#include "streaming/AMF.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using tvx::AMF;

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the literals only separate
// fields for the reader.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

namespace tvx {
// Has to be in the namespace of AMF, where GoogleTest finds it by argument-dependent lookup;
// failures then show a readable value.
void PrintTo(const AMF &v, std::ostream *os)
{
    *os << describe(v).toStdString();
}
} // namespace tvx

TEST(AMFTest, EncodesExactBytes)
{
    struct Case {
        const char *name;
        AMF value;
        const char *bytes;
    };
    // Lengths count UTF-8 bytes: "Conexão" has 7 characters, but ã takes two bytes, hence 0008. An
    // ecma array has a four-byte count that an object lacks; both end in an empty key (0000) and
    // 09.
    const Case cases[] = {
        {"empty string", AMF::string(""), "020000"},
        {"non-ascii length in bytes", AMF::string("Conexão"), "020008436f6e6578c3a36f"},
        {"empty ecma", AMF::ecma(), "080000000000" "0009"},
        {"empty object", AMF::object(), "03000009"},
        {"true", AMF::boolean(true), "0101"},
        {"false", AMF::boolean(false), "0100"},
        {"one", AMF::number(1.0), "003ff0000000000000"},
        {"null", AMF::null(), "05"},
        {"undefined", AMF::undefined(), "06"},
        {"array", AMF::array({AMF::null(), AMF::boolean(true)}), "0a00000002050101"},
        {"object in order", AMF::object({{"b", AMF::null()}, {"a", AMF::undefined()}}), "0300016205000161060000" "09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.encoded().toHex(), hex(c.bytes).toHex()) << c.name;
}

TEST(AMFTest, LongStringsSwitchMarkerAt65536Bytes)
{
    // 65535 is the largest length that fits the two-byte field, giving a header of 3 bytes. One
    // more byte needs marker 0x0C and a four-byte length, 00010000.
    const QByteArray short_ = AMF::string(QString(65535, 'x')).encoded();
    EXPECT_EQ(quint8(short_[0]), 0x02);
    EXPECT_EQ(short_.size(), 3 + 65535);
    const QByteArray long_ = AMF::string(QString(65536, 'x')).encoded();
    EXPECT_EQ(quint8(long_[0]), 0x0C);
    EXPECT_EQ(long_.mid(1, 4).toHex(), "00010000");
    EXPECT_EQ(AMF::decodeAll(long_), std::vector<AMF>{AMF::string(QString(65536, 'x'))});
}

TEST(AMFTest, RoundTripsEveryType)
{
    // Members are an ordered list, not a map: the repeated "code" must come back as a third
    // member.
    const std::vector<AMF> values = {
        AMF::number(-0.5), AMF::number(1e300), AMF::boolean(true), AMF::string("onStatus"),
        AMF::string("ação €"), AMF::null(), AMF::undefined(),
        AMF::object({{"code", AMF::string("NetStream.Publish.Start")}, {"level", AMF::string("status")},
                     {"code", AMF::string("duplicate kept")}}),
        AMF::ecma({{"width", AMF::number(1920)}, {"stereo", AMF::boolean(true)},
                   {"nested", AMF::object({{"x", AMF::array({AMF::number(1), AMF::string("y")})}})}}),
        AMF::array({}),
    };
    QByteArray bytes;
    for (const AMF &v : values)
        v.write(bytes);
    EXPECT_EQ(AMF::decodeAll(bytes), values);
}

TEST(AMFTest, DecoderIsTolerant)
{
    // true from any non-zero byte
    EXPECT_EQ(AMF::decodeAll(hex("0102")), std::vector<AMF>{AMF::boolean(true)});
    // member list ending 00 00 without 09 still gives the object
    EXPECT_EQ(AMF::decodeAll(hex("030001610500 00")), std::vector<AMF>{AMF::object({{"a", AMF::null()}})});
    // object cut before its end: only the values before it
    EXPECT_EQ(AMF::decodeAll(hex("05" "0300016105")), std::vector<AMF>{AMF::null()});
    // a date decodes as undefined and the next value is still read
    const QByteArray withDate = AMF::string("a").encoded() + hex("0b" "00000000000000000000") + AMF::string("b").encoded();
    // All ten bytes after the 0b marker have to be skipped for "b" to be found.
    EXPECT_EQ(AMF::decodeAll(withDate), (std::vector<AMF>{AMF::string("a"), AMF::undefined(), AMF::string("b")}));
    // a reference marker yields nothing
    EXPECT_TRUE(AMF::decodeAll(hex("07 0001")).empty());
    // an ecma count of 3 with 5 members yields all 5
    QByteArray ecma = hex("08 00000003");
    // Five members, "a" to "e", each a key length of 0001, the letter and a null.
    for (char k = 'a'; k < 'f'; ++k)
        ecma += hex("0001") + QByteArray(1, k) + hex("05");
    ecma += hex("000009");
    ASSERT_EQ(AMF::decodeAll(ecma).size(), 1u);
    EXPECT_EQ(AMF::decodeAll(ecma)[0].members().size(), 5u);
    // a string announcing more bytes than there are
    EXPECT_TRUE(AMF::decodeAll(hex("020005 6162")).empty());
    // invalid UTF-8 becomes the replacement character
    EXPECT_EQ(AMF::decodeAll(hex("020001ff"))[0].toString(), QString(QChar(0xFFFD)));
}

TEST(AMFTest, StrictArrayIsCappedAt10000Elements)
{
    QByteArray bytes = hex("0a 00004e20"); // 20,000 announced
    bytes += QByteArray(20000, '\x05');
    const std::vector<AMF> values = AMF::decodeAll(bytes);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values[0].items().size(), 10000u);
    // the elements past the cap are not consumed: they decode as nulls after it
    EXPECT_EQ(values.size(), 1u + 10000u);
}

TEST(AMFTest, SubscriptFindsFirstExactKeyOnObjectsOnly)
{
    const AMF object = AMF::object({{"code", AMF::string("first")}, {"Code", AMF::string("case")}, {"code", AMF::string("second")}});
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(object["code"], nullptr);
    EXPECT_EQ(object["code"]->toString(), "first");
    EXPECT_EQ(object["CODE"], nullptr);
    EXPECT_EQ(AMF::array({AMF::string("code")})["code"], nullptr);
    EXPECT_EQ(AMF::string("code")["code"], nullptr);
    EXPECT_EQ(AMF::null()["code"], nullptr);
    // A member whose value is null is still found: only a missing key gives a null pointer.
    EXPECT_NE(AMF::ecma({{"code", AMF::null()}})["code"], nullptr);
}

TEST(AMFTest, NestingDeeperThan32YieldsNoValue)
{
    // Wraps an empty array in depth - 1 arrays of one element each; nested(2) is 0a00000001
    // 0a00000000.
    auto nested = [](int depth) {
        QByteArray bytes;
        for (int i = 0; i < depth - 1; ++i)
            bytes += hex("0a00000001");
        bytes += hex("0a00000000");
        return bytes;
    };
    EXPECT_EQ(AMF::decodeAll(nested(32)).size(), 1u);
    // One level too many discards the whole value, not just its innermost part.
    EXPECT_TRUE(AMF::decodeAll(nested(33)).empty());
    // objects count the same way, and a hostile depth is refused quickly
    QByteArray deepObjects;
    // Each round opens an object whose key "k" holds the next one, and none is ever closed.
    // Unlimited recursion would go 100,000 calls deep.
    for (int i = 0; i < 100000; ++i)
        deepObjects += hex("0300016b");
    EXPECT_TRUE(AMF::decodeAll(deepObjects).empty());
}

TEST(AMFTest, RandomAndTruncatedBytesNeverCrash)
{
    // A fixed seed, so that a failure comes back on every run.
    QRandomGenerator random(7);
    QByteArray valid;
    AMF::ecma({{"a", AMF::array({AMF::number(1), AMF::string("x"), AMF::object({{"b", AMF::boolean(false)}})})},
               {"c", AMF::string(QString(300, 'z'))}})
        .write(valid);
    for (int cut = 0; cut < valid.size(); ++cut)
        (void)AMF::decodeAll(valid.left(cut));
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random.bounded(64)), Qt::Uninitialized);
        // Three bytes in four are drawn from 0 to 12, a range with many of the type markers, so
        // that the input often gets past its first byte into nested values.
        for (char &c : bytes)
            c = char(random.bounded(16) < 12 ? random.bounded(13) : random.bounded(256));
        (void)AMF::decodeAll(bytes);
        QByteArray mutated = valid;
        mutated[int(random.bounded(valid.size()))] = char(random.bounded(256));
        (void)AMF::decodeAll(mutated);
    }
    // There is nothing to compare: the test passes by getting here.
    SUCCEED();
}
