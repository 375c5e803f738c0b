// The connection gate's reading of heads, without sockets: what it hands to
// which daemon, what it answers itself, what it waits for or closes, and
// what it tells the library reads of a head it hands on.
#include "remote/ConnectionGate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tvx;
using Reading = ConnectionGate::Reading;

namespace {

// The status of an answer the gate wrote, and its reason.
std::pair<int, QString> statusOf(const QByteArray &answer)
{
    // The body starts 4 bytes past the start of the blank line, the length of "\r\n\r\n"; a body
    // that isn't a JSON object yields an empty reason.
    const QJsonObject body = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    // "HTTP/1.1 " takes 9 characters, so the three status digits start at index 9.
    return {answer.mid(9, 3).toInt(), body.value("reason").toString()};
}

// Header lines without the blank line that ends a head; the caller adds it. With 9 lines of size
// 480, each takes 487 bytes, 4,383 in all, which is already past 4,096.
QByteArray headers(int lines, int size)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "X-" + QByteArray::number(i) + ": " + QByteArray(size, 'h') + "\r\n";
    return text;
}

// A target with numbered items, as in "/api/x?0=v&1=v". 400 of them make a head of only 2,314
// bytes, so its count, not its size, has to make it full.
QByteArray query(int items)
{
    QByteArray text = "/api/x?";
    for (int i = 0; i < items; ++i)
        text += (i ? "&" : "") + QByteArray::number(i) + "=v";
    return text;
}

} // namespace

TEST(ConnectionGate, EachHeadGoesWhereTheLibraryCanReadIt)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        // Whether the peer has finished sending: the same half head is waiting when false and
        // dropped when true.
        bool ended;
        Reading::Kind kind;
        // Zero leaves the answer unchecked.
        int status = 0;  // of a refusal
    };
    const std::vector<Case> cases{
        {"nothing yet", "", false, Reading::waiting},
        {"half a head", "GET /api/state HTTP/1.1\r\nHost: x\r\n", false, Reading::waiting},
        {"half a head, then the end", "GET /api/state HTTP/1.1\r\nHost: x\r\n", true, Reading::dropped},
        {"a short head", "GET /api/state HTTP/1.1\r\nHost: x\r\n\r\n", false, Reading::quick},
        {"a head just over 4 KiB", "GET / HTTP/1.1\r\n" + headers(9, 480) + "\r\n", false, Reading::full},
        {"a short head of many items", "GET " + query(400) + " HTTP/1.1\r\n\r\n", false, Reading::full},
        {"a target past the limit, still coming", "GET /" + QByteArray(70'000, 'a'), false, Reading::refused, 414},
        {"1,002 query items", "GET " + query(1002) + " HTTP/1.1\r\n\r\n", false, Reading::refused, 414},
        {"a length over the body's limit", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", false,
         Reading::refused, 413},
        {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", false, Reading::refused, 411},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = ConnectionGate::judge(std::string_view(c.bytes.constData(), size_t(c.bytes.size())), c.ended);
        EXPECT_EQ(reading.kind, c.kind);
        if (c.status)
            EXPECT_EQ(statusOf(reading.answer).first, c.status) << reading.answer.left(200).toStdString();
    }
}

TEST(ConnectionGate, AHeadHandedOnIsReadAsTheLibraryReadsIt)
{
    // "side=away" is 9 bytes, matching the length given. The lowercase name and the tab before the
    // value check that neither hides it.
    const QByteArray bytes = "POST /api/action/goal?x=1 HTTP/1.1\r\nHost: a\r\ncontent-length: \t9\r\n\r\nside=away";
    const Reading reading = ConnectionGate::judge(std::string_view(bytes.constData(), size_t(bytes.size())), false);
    ASSERT_EQ(reading.kind, Reading::quick);
    EXPECT_EQ(reading.method, "POST");
    EXPECT_EQ(reading.target, "/api/action/goal?x=1");
    EXPECT_EQ(reading.length, 9);
    // The head's size counts its closing blank line, so it is also the offset of the body's first
    // byte.
    EXPECT_EQ(reading.headSize, size_t(bytes.indexOf("side")));
    const QByteArray get = "GET / HTTP/1.1\r\n\r\n";
    // With no Content-Length the length is -1, which keeps it distinct from a stated 0.
    EXPECT_EQ(ConnectionGate::judge(std::string_view(get.constData(), size_t(get.size())), false).length, -1);
}
