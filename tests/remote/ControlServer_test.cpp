// The control server against raw sockets on loopback: what a request turns
// into, the fixed answer headers, and the limits that protect it.
#include "remote/ControlServer.h"

#include "remote/ControlAccess.h"
#include "support/SocketFlood.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

// GCC names AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TVX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_ASAN 1
#endif
#endif

#if defined(TVX_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tvx;
using namespace std::chrono_literals;
using tvx::test::DescriptorLimit;
using tvx::test::Flood;

namespace {

// A server on an ephemeral loopback port whose handler records each request
// and answers at once, except on "/hold", whose replies the test keeps.
struct Served {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<ControlRequest> seen;
    std::vector<ControlReply> held;
    ControlServer server;

    explicit Served(std::chrono::milliseconds lifetime = 10s) : Served(ControlServer::Limits{lifetime, true}) {}
    explicit Served(ControlServer::Limits limits)
        : server(
              [this](const ControlRequest &request, ControlReply reply) {
                  std::lock_guard guard(lock);
                  seen.push_back(request);
                  if (request.path == QStringLiteral("/hold"))
                      held.push_back(reply);
                  else
                      reply(200, "application/json; charset=utf-8", "{\"ok\":true}");
                  arrived.notify_all();
              },
              limits)
    {
        server.start(0);
    }
    size_t count()
    {
        std::lock_guard guard(lock);
        return seen.size();
    }
    bool waitHeld(size_t n)
    {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, 60s, [&] { return held.size() >= n; });
    }
};

// A minute's bound: a flood fills the listen queue, and a busy machine's
// gate empties it late, so the client's SYN is sent again and again.
std::unique_ptr<QTcpSocket> connectTo(quint16 port, const QString &from = {})
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!from.isEmpty())
        EXPECT_TRUE(socket->bind(QHostAddress(from)));
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(socket->waitForConnected(60'000)) << socket->errorString().toStdString();
    return socket;
}

// Everything the server sends until it closes the connection, within a
// bound a busy machine keeps to.
QByteArray readToClose(QTcpSocket &socket, int ms = 60'000)
{
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < ms) {
        socket.waitForReadyRead(200);
        all += socket.readAll();
    }
    return all + socket.readAll();
}

QByteArray exchange(quint16 port, const QByteArray &request, const QString &from = {})
{
    auto socket = connectTo(port, from);
    socket->write(request);
    socket->waitForBytesWritten(5000);
    return readToClose(*socket);
}

QByteArray headerOf(const QByteArray &answer, const QByteArray &name)
{
    for (const QByteArray &line : answer.left(answer.indexOf("\r\n\r\n")).split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

TEST(ControlServer, RequestBecomesMethodPathAndOneParameterTable)
{
    struct Case {
        QByteArray request;
        QString method, path;
        QHash<QString, QString> params;
    };
    const std::vector<Case> cases{
        {"GET / HTTP/1.1\r\n\r\n", "GET", "/", {}},
        {"get /api/state HTTP/1.1\r\nHost: localhost\r\n\r\n", "GET", "/api/state", {}},
        // "+" stays "+"; escapes are decoded; an item without "=" is empty; the last name wins.
        {"GET /api/x?q=a+b%2Bc&e&d=1&d=2 HTTP/1.1\r\n\r\n",
         "GET",
         "/api/x",
         {{"q", "a+b+c"}, {"e", ""}, {"d", "2"}}},
        {"GET /a%20b/%C3%A7 HTTP/1.1\r\n\r\n", "GET", "/a b/ç", {}},
        // The body wins over the query, whatever the method; a form whatever the content type...
        {"PUT /api/x?d=1&k=q HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nd=3&p=%20x+y",
         "PUT",
         "/api/x",
         {{"d", "3"}, {"k", "q"}, {"p", " x+y"}}},
        // ...but JSON, as Companion sends it: numbers as written, true as 1.
        {"POST /api/x?index=1&k=q HTTP/1.1\r\nContent-Type: Application/JSON; charset=utf-8\r\nContent-Length: 52\r\n\r\n"
         R"({"index":3,"db":-1.5,"side":"a b","on":true,"l":[1]})",
         "POST",
         "/api/x",
         {{"index", "3"}, {"db", "-1.5"}, {"side", "a b"}, {"on", "1"}, {"l", "[1]"}, {"k", "q"}}},
        {"POST /api/x HTTP/1.1\r\nContent-Length: 16\r\n\r\n{\"seconds\":-60} ", "POST", "/api/x", {{"seconds", "-60"}}},
        {"POST /api/x?a=1 HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
         "POST",
         "/api/x",
         {{"a", "1"}}},
        // The PIN header, trimmed and in any case, replaces "_pin" of query and body.
        {"POST /api?_pin=9 HTTP/1.1\r\nx-TVX-pin: \t 12 34 \t\r\nContent-Length: 6\r\n\r\n_pin=8",
         "POST",
         "/api",
         {{"_pin", "12 34"}}},
        // A target that cannot be read, outside /api, is the page.
        {"GET /%zz?x=1 HTTP/1.1\r\n\r\n", "GET", "/", {}},
        {"GET /index.html?x=%ZZ HTTP/1.1\r\n\r\n", "GET", "/", {}},
    };
    Served s;
    ASSERT_TRUE(s.server.listening());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const size_t before = s.count();
        const QByteArray answer = exchange(s.server.port(), c.request);
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
        ASSERT_EQ(s.count(), before + 1);
        const ControlRequest &r = s.seen.back();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.params, c.params);
        EXPECT_EQ(r.peer, QStringLiteral("127.0.0.1"));
    }
}

TEST(ControlServer, EveryAnswerCarriesTheFixedHeadersAndOptionsNeverReachesTheHandler)
{
    Served s;
    const QByteArray ok =
        exchange(s.server.port(), "GET /x HTTP/1.1\r\nHost: localhost:1\r\nOrigin: http://localhost:1\r\n\r\n");
    EXPECT_EQ(headerOf(ok, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(headerOf(ok, "Content-Length"), "11");
    EXPECT_EQ(headerOf(ok, "Cache-Control"), "no-store");
    EXPECT_EQ(headerOf(ok, "Connection"), "close");
    EXPECT_TRUE(ok.endsWith("\r\n\r\n{\"ok\":true}"));
    EXPECT_EQ(headerOf(ok, "Access-Control-Allow-Origin"), "");
    EXPECT_EQ(headerOf(ok, "Content-Security-Policy"), "frame-ancestors 'none'");
    EXPECT_EQ(headerOf(ok, "X-Frame-Options"), "DENY");
    EXPECT_EQ(s.seen.back().origin, QStringLiteral("http://localhost:1"));

    const size_t before = s.count();
    const QByteArray options = exchange(s.server.port(), "OPTIONS /api/action/lt_take HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(options.startsWith("HTTP/1.1 204 No Content\r\n")) << options.toStdString();
    EXPECT_EQ(headerOf(options, "Content-Type"), "text/plain");
    EXPECT_EQ(headerOf(options, "Cache-Control"), "no-store");
    EXPECT_EQ(headerOf(options, "Connection"), "close");
    EXPECT_EQ(headerOf(options, "Access-Control-Allow-Origin"), "");
    EXPECT_TRUE(options.endsWith("\r\n\r\n"));
    EXPECT_EQ(s.count(), before);
}

TEST(ControlServer, HeadArrivingInManyReadsIsAssembled)
{
    Served s;
    auto socket = connectTo(s.server.port());
    const QByteArray request = "GET /api/state?pin=12 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nk=v&w";
    for (char byte : request) {
        socket->write(&byte, 1);
        socket->waitForBytesWritten(1000);
    }
    const QByteArray answer = readToClose(*socket);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    ASSERT_EQ(s.count(), 1u);
    EXPECT_EQ(s.seen[0].params, (QHash<QString, QString>{{"pin", "12"}, {"k", "v"}, {"w", ""}}));
}

TEST(ControlServer, HeadsOfEveryShapeUpToTheLimitAreServed)
{
    // Around the bounds of the small per-connection memory used for most heads.
    const auto query = [](int items) {
        QByteArray text = "/api/x?";
        for (int i = 0; i < items; ++i)
            text += (i ? "&" : "") + QByteArray::number(i) + "=v";
        return text;
    };
    const auto headers = [](int lines, int size) {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += "X-" + QByteArray::number(i) + ": " + QByteArray(size, 'h') + "\r\n";
        return text;
    };
    const auto cookies = [](int count) {
        QByteArray text = "Cookie: ";
        for (int i = 0; i < count; ++i)
            text += (i ? "; " : "") + QByteArray::number(i) + "=1";
        return text + "\r\n";
    };
    struct Case {
        const char *what;
        QByteArray request;
        qsizetype params;
    };
    const QByteArray body = "b=" + QByteArray(65'534, 'x');
    const std::vector<Case> cases{
        {"many items in a short head", "GET " + query(60) + " HTTP/1.1\r\n" + headers(38, 1) + "\r\n", 60},
        {"a few items more", "GET " + query(64) + " HTTP/1.1\r\n" + headers(38, 1) + "\r\n", 64},
        {"a head just short of 4 KiB with the longest body",
         "POST " + query(10) + " HTTP/1.1\r\n" + headers(8, 480)
             + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
         11},
        {"a head just over 4 KiB", "GET " + query(10) + " HTTP/1.1\r\n" + headers(9, 480) + "\r\n", 10},
        {"a short head with many more items", "GET " + query(400) + " HTTP/1.1\r\n\r\n", 400},
        {"a 16 KiB head", "GET " + query(3) + " HTTP/1.1\r\n" + headers(33, 480) + "\r\n", 3},
        {"a 60,000-byte head", "GET " + query(3) + " HTTP/1.1\r\n" + headers(1, 60'000) + "\r\n", 3},
        // Each cookie takes an entry of the library's, as an item does.
        {"200 small cookies in a 2 KB head", "GET " + query(2) + " HTTP/1.1\r\n" + cookies(200) + "\r\n", 2},
        {"99 query items and 120 cookies", "GET " + query(99) + " HTTP/1.1\r\n" + cookies(120) + "\r\n", 99},
    };
    Served s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = s.count();
        const QByteArray answer = exchange(s.server.port(), c.request);
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.left(200).toStdString();
        ASSERT_EQ(s.count(), before + 1);
        EXPECT_EQ(s.seen.back().params.size(), c.params);
    }
    EXPECT_EQ(s.seen[2].params.value("b").size(), 65'534);
}

TEST(ControlServer, RequestsThatCannotBeReadAreClosedWithoutAnAnswer)
{
    Served s(1s);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"nothing at all", {}},
        {"half a head", "GET /api/state HTTP/1.1\r\nHost: x\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto socket = connectTo(s.server.port());
        socket->write(c.bytes);
        socket->waitForBytesWritten(5000);
        EXPECT_EQ(readToClose(*socket), QByteArray());
        EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState);
    }
    EXPECT_EQ(s.count(), 0u);
}

// A target too long to take is answered, whatever the client still sends,
// and reaches no handler.
TEST(ControlServer, ATargetOverTheLimitIsAnswered414)
{
    Served s;
    QByteArray items = "GET /api/action/lt_take?";
    for (int i = 0; i < 1100; ++i)
        items += "a=&";
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"a target longer than the limit, still coming", "GET /" + QByteArray(70'000, 'a')},
        {"a whole request with a long query",
         "GET /api/action/lt_take?index=" + QByteArray(70'000, '1') + " HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a megabyte of target", "GET /?q=" + QByteArray(1 << 20, 'q')},
        {"a short query of too many items", items + " HTTP/1.1\r\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = exchange(s.server.port(), c.bytes);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 414 URI Too Long\r\n")) << answer.left(200).toStdString();
        EXPECT_EQ(headerOf(answer, "Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(headerOf(answer, "Connection"), "close");
        const QJsonObject body = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        EXPECT_EQ(body["ok"], false);
        EXPECT_TRUE(body["reason"].toString().startsWith("Endereço do pedido longo demais")) << answer.toStdString();
    }
    EXPECT_EQ(s.count(), 0u);
    EXPECT_TRUE(exchange(s.server.port(), "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200 OK\r\n"));
}

namespace {

// An answer as a client reads it: well formed, with the reason of a refusal.
struct Parsed {
    int status = 0;
    QByteArray head, body;
    QJsonObject json;
};

Parsed parse(const QByteArray &answer)
{
    Parsed p;
    const qsizetype end = answer.indexOf("\r\n\r\n");
    p.head = answer.left(end);
    p.body = end < 0 ? QByteArray() : answer.mid(end + 4);
    p.status = answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
    p.json = QJsonDocument::fromJson(p.body).object();
    EXPECT_EQ(headerOf(answer, "Content-Length"), QByteArray::number(p.body.size())) << answer.toStdString();
    return p;
}

} // namespace

// What the library would refuse with an English page of its own, sometimes
// malformed, is answered by the server in the client's terms; so is a
// target under /api that cannot be read, which would otherwise be the page.
TEST(ControlServer, EveryRefusalIsAWellFormedAnswerWithItsReason)
{
    const auto items = [](int n) {
        QByteArray query = "/api/action/lt_take?";
        for (int i = 0; i < n; ++i)
            query += (i ? "&" : "") + QByteArray::number(i) + "=";
        return query;
    };
    const QByteArray post = "POST /api/action/lt_take HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray goal = "POST /api/action/goal HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray nul(1, '\0');
    struct Case {
        const char *what;
        QByteArray request;
        int status;
        QString reason;  // how it begins
    };
    const std::vector<Case> cases{
        {"a bad escape in an action's query", "GET /api/action/goal?side=%ZZ HTTP/1.1\r\n\r\n", 400,
         "Endereço do pedido ilegível"},
        {"a bad escape after good items", "POST /api/action/goal?side=home&x=%4 HTTP/1.1\r\n\r\n", 400,
         "Endereço do pedido ilegível"},
        {"a bad escape in the path", "GET /api/act%zzion/cut HTTP/1.1\r\n\r\n", 400, "Endereço do pedido ilegível"},
        {"a negative length", post + "Content-Length: -5\r\n\r\n", 400, "Content-Length inválido"},
        {"a length that is no number", post + "Content-Length: abc\r\n\r\n", 400, "Content-Length inválido"},
        {"two lengths", post + "Content-Length: 3\r\ncontent-length: 4\r\n\r\na=12", 400,
         "O pedido traz dois Content-Length diferentes"},
        {"a 40 KB cookie", post + "Cookie: a=" + QByteArray(40'000, 'c') + "\r\n\r\n", 431, "Cookies grandes demais"},
        // Past what the library keeps: told so, not reset or closed.
        {"a 70 KB header line, still coming", "GET / HTTP/1.1\r\nX-Long: " + QByteArray(70'000, 'b'), 431,
         "Cabeçalho do pedido grande demais"},
        {"a whole head just over the limit", "GET / HTTP/1.1\r\nX-Long: " + QByteArray(65'600, 'c') + "\r\n\r\n",
         431, "Cabeçalho do pedido grande demais"},
        {"a head of 1,500 lines", "GET / HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(1500) + "\r\n", 431,
         "Cabeçalho do pedido grande demais"},
        {"1,100 cookies", "GET /api/state HTTP/1.1\r\nCookie: " + QByteArray("c=1; ").repeated(1100) + "\r\n\r\n",
         431, "Cabeçalho do pedido grande demais"},
        {"HTTP/2.0", "GET /api/state HTTP/2.0\r\n\r\n", 505, "Versão do HTTP não suportada"},
        {"no protocol", "GET /api/state FOO\r\n\r\n", 400, "Linha do pedido ilegível"},
        {"a header line with no colon", "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nBogus\r\n\r\n", 400,
         "Cabeçalho ilegível"},
        {"1,001 query items", "GET " + items(1001) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414,
         "Endereço do pedido longo demais"},
        {"900 query items and 150 header lines",
         "GET " + items(900) + " HTTP/1.1\r\n" + QByteArray("X: y\r\n").repeated(150) + "\r\n", 414,
         "Endereço do pedido longo demais"},
        // Framing the library finds fault with only while it reads the body,
        // or that would leave it waiting for a body that never comes.
        {"a malformed chunked body", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", 411,
         "Corpo em partes (chunked) não aceito"},
        {"a chunk size past any length", post + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\nabc\r\n", 411,
         "Corpo em partes (chunked) não aceito"},
        {"a chunked body after its length", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n",
         400, "O pedido traz Transfer-Encoding e Content-Length"},
        {"gzip alone", post + "Transfer-Encoding: gzip\r\n\r\nabc", 400, "Transfer-Encoding sem chunked ao final"},
        {"gzip, then chunked", post + "Transfer-Encoding: gzip\r\ntransfer-encoding: chunked\r\n\r\n0\r\n\r\n",
         501, "Codificação de transferência não suportada (gzip)"},
        {"a body one byte over the limit", post + "Content-Length: 65537\r\n\r\n" + QByteArray(65'537, 'a'), 413,
         "Corpo do pedido grande demais (máximo de 64 KiB)"},
        {"a 14-digit length", post + "Content-Length: 10000000000000\r\n\r\na=1", 413, "Corpo do pedido grande demais"},
        {"a length past 64 bits", post + "Content-Length: 123456789012345678901234567890\r\n\r\n", 413,
         "Corpo do pedido grande demais"},
        {"a head of bare LF", "GET /api/state HTTP/1.1\nHost: 127.0.0.1\n\n", 400, "Cabeçalho ilegível: cada linha"},
        {"one bare LF among CR LF", "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\nX: y\r\n\r\n", 400,
         "Cabeçalho ilegível: cada linha"},
        {"a bare LF ending the head", "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\n", 400,
         "Cabeçalho ilegível: cada linha"},
        {"a NUL in a header's name", "GET /api/state HTTP/1.1\r\nA" + nul + "B: c\r\n\r\n", 400,
         "Cabeçalho ilegível: traz um caractere nulo"},
        {"a NUL in a header's value", "GET /api/state HTTP/1.1\r\nA: " + nul + "\r\n\r\n", 400,
         "Cabeçalho ilegível: traz um caractere nulo"},
        {"a blank after the version", "GET /api/state HTTP/1.1 \r\n\r\n", 400, "Linha do pedido ilegível"},
        {"a blank before the method", " GET /api/state HTTP/1.1\r\n\r\n", 400, "Linha do pedido ilegível"},
        {"no version", "GET /api/state\r\n\r\n", 400, "Linha do pedido ilegível"},
        {"a minor version of two digits", "GET /api/state HTTP/1.10\r\n\r\n", 400, "Linha do pedido ilegível"},
        // Heads the library reads otherwise than the gate: a body it would
        // not see, and an action run on its defaults.
        {"a blank before a colon", goal + "Content-Length : 9\r\n\r\nside=away", 400,
         "Cabeçalho ilegível: espaço antes dos dois-pontos"},
        {"a tab before a colon", goal + "Content-Length\t: 9\r\n\r\nside=away", 400,
         "Cabeçalho ilegível: espaço antes dos dois-pontos"},
        {"a length folded onto a next line", goal + "Content-Length: 9\r\n 0\r\n\r\nside=away", 400,
         "Cabeçalho ilegível: uma linha continua a anterior"},
        {"a folded line with a tab", goal + "X-A: b\r\n\tContent-Length: 9\r\n\r\nside=away", 400,
         "Cabeçalho ilegível: uma linha continua a anterior"},
        {"a bare CR before a length", goal + "X-A: b\rContent-Length: 9\r\n\r\nside=away", 400,
         "Cabeçalho ilegível: um CR sem LF"},
        {"a bare CR in the request line", "POST /api/action/goal\rX HTTP/1.1\r\nContent-Length: 9\r\n\r\nside=away",
         400, "Cabeçalho ilegível: um CR sem LF"},
        {"a blank inside a field's name", goal + "Content Length: 9\r\n\r\nside=away", 400,
         "Cabeçalho ilegível: um nome de campo com caracteres inválidos"},
        {"a field with no name", goal + ": 9\r\n\r\n", 400, "Cabeçalho ilegível: um campo sem nome"},
        {"a control character in a value", goal + "X-A: b\x01c\r\n\r\n", 400,
         "Cabeçalho ilegível: um caractere de controle"},
        {"a tab in the request line", "GET\t/api/state HTTP/1.1\r\n\r\n", 400, "Linha do pedido ilegível"},
        {"two blanks in the request line", "GET  /api/state HTTP/1.1\r\n\r\n", 400, "Linha do pedido ilegível"},
        {"a request line of one word", "GET\r\n\r\n", 400, "Linha do pedido ilegível"},
        {"a length followed by a blank", goal + "Content-Length: 9 \r\n\r\nside=away", 400, "Content-Length inválido"},
        {"a length followed by a tab", goal + "Content-Length:\t9\t\r\n\r\nside=away", 400, "Content-Length inválido"},
        {"a method that is no token", "GE(T /api/state HTTP/1.1\r\n\r\n", 400, "Linha do pedido ilegível"},
    };
    Served s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = exchange(s.server.port(), c.request);
        const Parsed p = parse(answer);
        EXPECT_EQ(p.status, c.status) << answer.left(300).toStdString();
        EXPECT_EQ(headerOf(answer, "Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(headerOf(answer, "X-Frame-Options"), "DENY");
        EXPECT_EQ(p.json["ok"], false);
        EXPECT_TRUE(p.json["reason"].toString().startsWith(c.reason)) << p.body.left(300).toStdString();
        EXPECT_FALSE(answer.contains("<html")) << answer.left(300).toStdString();
    }
    EXPECT_EQ(s.count(), 0u);
    // The same length twice is one length.
    EXPECT_EQ(parse(exchange(s.server.port(), post + "Content-Length: 4\r\nContent-Length: 4\r\n\r\na=12")).status, 200);
    EXPECT_EQ(s.seen.back().params.value("a"), "12");
}

TEST(ControlServer, ConnectionsLiveTenSecondsFromAcceptanceWhateverTheyDo)
{
    EXPECT_EQ(ControlServer::Limits{}.lifetime, 10s);
    Served s(1s);
    // A client that keeps sending a byte now and then is cut all the same,
    // before its head, a byte at least every 100 ms for over 11 s, has gone.
    auto dribbler = connectTo(s.server.port());
    const QByteArray head = "GET / HTTP/1.1\r\nX-Slow: " + QByteArray(100, 'x');
    qsizetype sent = 0;
    for (; sent < head.size() && dribbler->state() == QAbstractSocket::ConnectedState; ++sent) {
        dribbler->write(head.constData() + sent, 1);
        dribbler->waitForBytesWritten(1000);
        dribbler->waitForDisconnected(100);
    }
    EXPECT_NE(dribbler->state(), QAbstractSocket::ConnectedState);
    EXPECT_LT(sent, head.size()) << "the whole head was sent before the cut";
    EXPECT_EQ(dribbler->readAll(), QByteArray());

    // A request whose answer never comes is closed at the same limit.
    auto waiting = connectTo(s.server.port());
    waiting->write("GET /hold HTTP/1.1\r\n\r\n");
    EXPECT_EQ(readToClose(*waiting), QByteArray());
    ASSERT_TRUE(s.waitHeld(1));
    s.held[0](200, "text/plain", "late");  // an answer after the close goes nowhere
}

TEST(ControlServer, ManySlowClientsDoNotStopAFastOne)
{
    Served s(ControlServer::Limits{10s, true, 400, 400});
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(connectTo(s.server.port()));
        slow.back()->write(i % 2 ? "GET /api/state HTTP/1.1\r\n" : "GET /hold HTTP/1.1\r\n\r\n");
        slow.back()->flush();
    }
    ASSERT_TRUE(s.waitHeld(100));
    const QByteArray answer = exchange(s.server.port(), "GET /api/state HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    for (auto &reply : s.held)
        reply(200, "text/plain", "late");
}

TEST(ControlServer, ServerGoneWhileAnAnswerIsAwaitedClosesTheConnection)
{
    auto s = std::make_unique<Served>();
    auto waiting = connectTo(s->server.port());
    waiting->write("GET /hold HTTP/1.1\r\n\r\n");
    waiting->waitForBytesWritten(5000);
    ASSERT_TRUE(s->waitHeld(1));
    const ControlReply late = s->held[0];
    s.reset();
    EXPECT_EQ(readToClose(*waiting), QByteArray());
    EXPECT_NE(waiting->state(), QAbstractSocket::ConnectedState);
    late(200, "text/plain", "late");  // goes nowhere
}

// A crowd of pollers whose answers come from another thread, so that at
// any moment some connections wait suspended and others are about to: the
// listener replaced and the server stopped under it never abort.
TEST(ControlServer, StoppingUnderACrowdWaitingForAnswersEndsCleanly)
{
    std::mutex lock;
    std::condition_variable queued;
    std::vector<ControlReply> replies;
    bool done = false;
    std::thread answering([&] {
        std::unique_lock guard(lock);
        while (!done) {
            queued.wait(guard, [&] { return done || !replies.empty(); });
            std::vector<ControlReply> now;
            now.swap(replies);
            guard.unlock();
            for (auto &reply : now)
                reply(200, "application/json; charset=utf-8", "{\"ok\":true}");
            guard.lock();
        }
    });
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto server = std::make_unique<ControlServer>(
            [&](const ControlRequest &, ControlReply reply) {
                std::lock_guard guard(lock);
                replies.push_back(std::move(reply));
                queued.notify_all();
            },
            ControlServer::Limits{10s, true});
        server->start(0);
        ASSERT_TRUE(server->listening());
        tvx::test::Pollers crowd(server->port(), 200);
        ASSERT_TRUE(crowd.started());
        if (round % 2)
            server->start(0);  // as a port change does: the old listener ends with its last connection
        server.reset();
        EXPECT_GT(crowd.stop().first, 0) << "the crowd was served before the stop";
    }
    {
        std::lock_guard guard(lock);
        done = true;
    }
    queued.notify_all();
    answering.join();
}

TEST(ControlServer, StoppingKeepsAcceptedConnectionsAndATakenPortIsReported)
{
    Served s;
    const quint16 port = s.server.port();
    auto waiting = connectTo(port);
    waiting->write("GET /hold HTTP/1.1\r\n\r\n");
    waiting->waitForBytesWritten(5000);
    ASSERT_TRUE(s.waitHeld(1));
    s.server.cancel();
    EXPECT_FALSE(s.server.listening());
    QTcpSocket refused;
    refused.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(refused.waitForConnected(2000));
    s.held[0](200, "text/plain", "still here");
    EXPECT_TRUE(readToClose(*waiting).endsWith("still here"));

    QTcpServer taker;
    ASSERT_TRUE(taker.listen(QHostAddress::LocalHost));
    std::vector<std::pair<bool, QString>> reports;
    s.server.onStatus = [&](bool ok, const QString &text) { reports.emplace_back(ok, text); };
    s.server.start(taker.serverPort());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].first);
    EXPECT_TRUE(reports[0].second.startsWith(QStringLiteral("Não abriu a porta %1: ").arg(taker.serverPort())))
        << reports[0].second.toStdString();
    EXPECT_FALSE(s.server.listening());
    // Applying the same port again replaces the listener on that port.
    for (int i = 0; i < 3; ++i) {
        s.server.start(port);
        EXPECT_EQ(reports.back(), std::make_pair(true, QStringLiteral("Ouvindo na porta %1").arg(port)));
    }
    EXPECT_TRUE(exchange(port, "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST(ControlServer, BodiesThatYieldNoParameterAreRefusedWithTheReasonAndRunNothing)
{
    Served s;
    const auto post = [](const QByteArray &type, const QByteArray &body) {
        return "POST /api/action/lt_take HTTP/1.1\r\n" + (type.isEmpty() ? QByteArray() : "Content-Type: " + type + "\r\n")
               + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    const QString unreadable = "Corpo JSON ilegível";
    const struct {
        QByteArray request;
        QString reason;  // how it begins
    } cases[] = {
        {post("application/json", "index=3"), unreadable},
        {post("application/json", R"({"index": 3)"), unreadable},
        {post({}, "{index:3}"), unreadable},
        {post("application/json", "[3]"), "O corpo JSON deve ser um objeto"},
        // JSON, but not an object: told so, not as unreadable.
        {post("application/json", "null"), "O corpo JSON deve ser um objeto"},
        {post("application/json", "\"away\""), "O corpo JSON deve ser um objeto"},
        {post("application/json", "1e308"), "O corpo JSON deve ser um objeto"},
        {post("application/json", " true "), "O corpo JSON deve ser um objeto"},
        {post("application/json", "1,2"), unreadable},
        {post("application/json", "]["), unreadable},
        // A parameter sent as null would run the action with its default.
        {post("application/json", R"({"index":null})"), "Parâmetro \"index\" sem valor (null)"},
        {post("application/json", R"({"scored":"1","side":null})"), "Parâmetro \"side\" sem valor (null)"},
        {post("application/x-www-form-urlencoded", "&&&"), "Corpo do pedido ilegível"},
        {post("application/x-www-form-urlencoded", "%zz=3"), "Corpo do pedido ilegível"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.request.left(80).toStdString());
        const QByteArray answer = exchange(s.server.port(), k.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << answer.left(300).toStdString();
        const QJsonObject body = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        EXPECT_EQ(body["ok"], false);
        EXPECT_TRUE(body["reason"].toString().startsWith(k.reason)) << answer.toStdString();
    }
    EXPECT_EQ(s.count(), 0u);
}

// Refused with the reason, whatever the body: the screen comes before it is read.
TEST(ControlServer, ForeignPagesAndForeignNamesAreRefusedBeforeTheHandler)
{
    Served s;
    const QByteArray formFromElsewhere = "POST /api/action/cut HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n";
    const std::vector<QByteArray> refused{
        "GET /api/action/rec_toggle HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n"
        "Sec-Fetch-Mode: no-cors\r\n\r\n",
        "GET /api/state?pin=1111 HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: same-site\r\n\r\n",
        formFromElsewhere + "Content-Type: text/plain\r\nContent-Length: 11\r\n\r\n{not json\r\n",
        formFromElsewhere + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 47\r\n\r\n"
                            "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n",
        formFromElsewhere + "Content-Type: application/json\r\nContent-Length: 60000\r\n\r\n"
            + QByteArray(60'000, '{'),
    };
    for (const QByteArray &request : refused) {
        SCOPED_TRACE(request.left(200).toStdString());
        const Parsed p = parse(exchange(s.server.port(), request));
        EXPECT_EQ(p.status, 403);
        EXPECT_EQ(p.json["ok"], false);
        EXPECT_FALSE(p.json["reason"].toString().isEmpty()) << p.body.toStdString();
    }
    EXPECT_TRUE(exchange(s.server.port(), "GET / HTTP/1.1\r\nHost: rebound.example:8765\r\n\r\n")
                    .startsWith("HTTP/1.1 403 "));
    EXPECT_EQ(s.count(), 0u);
    EXPECT_TRUE(exchange(s.server.port(), "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: same-origin\r\n\r\n")
                    .startsWith("HTTP/1.1 200 "));
}

// A phone that reaches the computer by the name the venue's router gives it
// gets in; a name of the local network that is another machine's, or any
// public name, is told which addresses to use. Names are looked up off the
// server's threads: a slow lookup holds up no other client.
TEST(ControlServer, NamesOfTheLocalNetworkForThisMachineAreLetIn)
{
    std::mutex lock;
    std::condition_variable changed;
    QStringList asked;
    bool slowGoesOn = false;
    ControlAccess::setResolver([&](const QString &name) -> QList<QHostAddress> {
        std::unique_lock guard(lock);
        asked << name;
        changed.notify_all();
        if (name == "lento.lan")
            changed.wait(guard, [&] { return slowGoesOn; });
        return {QHostAddress(name == "outro.lan" ? "203.0.113.9" : "127.0.0.1")};
    });
    struct Restore {
        ~Restore() { ControlAccess::setResolver({}); }
    } restore;
    Served s;
    const QByteArray port = QByteArray::number(s.server.port());
    const auto ask = [&](const QByteArray &host, const QByteArray &path = "/") {
        return parse(exchange(s.server.port(), "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n"));
    };
    EXPECT_EQ(ask("estudio.lan:" + port).status, 200);
    EXPECT_EQ(ask("Estudio.LAN.:" + port).status, 200);
    EXPECT_EQ(ask("placar.home").status, 200);
    EXPECT_EQ(ask("tavrixel").status, 200);
    EXPECT_EQ(s.count(), 4u);

    const Parsed page = ask("outro.lan:" + port);
    EXPECT_EQ(page.status, 403);
    EXPECT_TRUE(page.head.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(page.body.contains("Abra o painel por outro endereço"));
    EXPECT_TRUE(page.body.contains(".local:" + port + "/")) << page.body.toStdString();
    const Parsed api = ask("outro.lan:" + port, "/api/state");
    EXPECT_EQ(api.status, 403);
    EXPECT_TRUE(api.json["reason"].toString().startsWith("Este computador não atende pelo nome \"outro.lan:"));
    EXPECT_FALSE(api.json["addresses"].toArray().isEmpty());
    // A public name is never looked up: its owner could point it here.
    EXPECT_EQ(ask("rebound.example:" + port).status, 403);
    EXPECT_EQ(ask("10.0.0.7.nip.io").status, 403);
    const Parsed markup = ask("<b>x</b>");
    EXPECT_EQ(markup.status, 403);
    EXPECT_FALSE(markup.body.contains("<b>x")) << markup.body.toStdString();
    EXPECT_EQ(s.count(), 4u);

    auto slow = connectTo(s.server.port());
    slow->write("GET /lento HTTP/1.1\r\nHost: lento.lan\r\n\r\n");
    slow->flush();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, 60s, [&] { return asked.contains("lento.lan"); }));
    }
    EXPECT_EQ(ask("127.0.0.1:" + port).status, 200) << "answered while a lookup waits";
    {
        std::lock_guard guard(lock);
        slowGoesOn = true;
    }
    changed.notify_all();
    // Answered once the lookup comes, or, on a machine slow enough that it
    // came past the bound of a lookup's wait, told which addresses to use.
    const QByteArray slowAnswer = readToClose(*slow);
    EXPECT_TRUE(slowAnswer.startsWith("HTTP/1.1 200 OK\r\n") || slowAnswer.contains("Abra o painel por outro endereço"))
        << slowAnswer.toStdString();
    // Kept once its thread has stored it, just after the answer came.
    int status = 0;
    for (int i = 0; i < 1000 && status != 200; ++i)
        status = ask("lento.lan").status;
    EXPECT_EQ(status, 200) << "its lookup kept";
    EXPECT_EQ(s.seen.back().path, "/");
    std::lock_guard guard(lock);
    EXPECT_FALSE(asked.contains("rebound.example") || asked.contains("10.0.0.7.nip.io"));
    EXPECT_EQ(asked.count("estudio.lan"), 1) << "kept for a while";
}

// A DNS that never answers: a request sent to a local name waits for its
// lookup a bounded time, then is told which addresses to use; while it
// waits, a newcomer may take its place as it takes a slow body's.
TEST(ControlServer, ALookupThatNeverAnswersHoldsNeitherAClientNorItsPlace)
{
    struct Dns {
        std::mutex lock;
        std::condition_variable changed;
        int asked = 0;
        bool answer = false;
    };
    const auto dns = std::make_shared<Dns>();
    ControlAccess::setResolver([dns](const QString &) -> QList<QHostAddress> {
        std::unique_lock guard(dns->lock);
        ++dns->asked;
        dns->changed.notify_all();
        dns->changed.wait(guard, [&] { return dns->answer; });
        return {};
    });
    struct Restore {
        std::shared_ptr<Dns> dns;
        ~Restore()
        {
            {
                std::lock_guard guard(dns->lock);
                dns->answer = true;
            }
            dns->changed.notify_all();
            ControlAccess::setResolver({});
        }
    } restore{dns};
    Served s(ControlServer::Limits{10s, true, 4, 4});
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.push_back(connectTo(s.server.port(), QStringLiteral("127.0.7.%1").arg(i + 1)));
        waiting.back()->write("GET / HTTP/1.1\r\nHost: morto.lan\r\n\r\n");
        waiting.back()->flush();
    }
    {
        std::unique_lock guard(dns->lock);
        ASSERT_TRUE(dns->changed.wait_for(guard, 60s, [&] { return dns->asked > 0; }));
    }
    const QByteArray newcomer =
        exchange(s.server.port(), "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", QStringLiteral("127.0.7.9"));
    EXPECT_TRUE(newcomer.startsWith("HTTP/1.1 200 OK\r\n")) << newcomer.toStdString();
    int told = 0;
    for (auto &socket : waiting)
        told += readToClose(*socket).contains("Abra o painel por outro endereço") ? 1 : 0;
    EXPECT_GE(told, 3) << "one may have made room for the newcomer";
    std::lock_guard guard(dns->lock);
    EXPECT_EQ(dns->asked, 1) << "one lookup for the name, however many wait for it";
}

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Bytes the heap holds for live allocations: what a leak grows, without
// what the allocator (or AddressSanitizer's quarantine) keeps of freed ones.
qint64 liveHeapKiB()
{
#if defined(TVX_ASAN)
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return qint64(mallinfo2().uordblks / 1024);
#endif
}

} // namespace

// A flood of idle connections, from the client's own address and from many
// others, under a 1,024-descriptor limit: the server keeps to its share of
// descriptors and serves a normal client all through, and after.
TEST(ControlServer, AFloodOfIdleConnectionsLeavesRoomForANormalClient)
{
    const DescriptorLimit limit(1024);
    const auto [total, perAddress] = ControlServer::caps({});
    EXPECT_LE(2 * total, 1024 / 4);
    for (const int count : {1500, 5000}) {
        SCOPED_TRACE(count);
        if (limit.hard() < rlim_t(count) + 64)
            GTEST_SKIP() << "the hard limit of open files is " << limit.hard();
        Served s;
        const int base = openDescriptors();
        const qint64 memoryBefore = liveHeapKiB();
        // The normal client is another device, as a phone is: a client from
        // the flood's own address is one of the flood. On a loaded machine
        // it may still be closed once, and asks again, as the phone's next
        // poll would. The flood keeps the kernel's listen queue full, which
        // drops the client's SYNs (or its handshake's last ACK) however the
        // server makes room: a connection that never got through it is made
        // again, and only one the server took and closed unanswered counts
        // against it.
        int unanswered = 0;
        const auto request = [&] {
            QElapsedTimer timer;
            timer.start();
            QByteArray answer;
            for (int attempt = 0, closed = 0; attempt < 30 && closed < 3 && answer.isEmpty(); ++attempt) {
                QTcpSocket socket;
                EXPECT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
                socket.connectToHost(QStringLiteral("127.0.0.1"), s.server.port());
                if (!socket.waitForConnected(10'000))
                    continue;
                socket.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                socket.waitForBytesWritten(5000);
                answer = readToClose(socket);
                // Still open and silent: the kernel never handed it on.
                const bool closedUnanswered = answer.isEmpty() && socket.state() != QAbstractSocket::ConnectedState;
                closed += closedUnanswered ? 1 : 0;
                unanswered += closedUnanswered ? 1 : 0;
            }
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
            return timer.nsecsElapsed() / 1e6;
        };
        std::vector<double> during;
        int mostDescriptors = 0;
        qint64 memoryDuring = 0;
        {
            Flood flood(s.server.port(), count);
            ASSERT_TRUE(flood.started());
            memoryDuring = liveHeapKiB();
            for (int i = 0; i < 60; ++i) {
                during.push_back(request());
                mostDescriptors = std::max(mostDescriptors, openDescriptors());
            }
        }
        for (int i = 0; i < 10; ++i)
            request();
        const qint64 memoryAfter = liveHeapKiB();
        EXPECT_LE(unanswered, 10) << "of 70 requests closed before their answer";
        EXPECT_LE(mostDescriptors, base + 2 * total + 8);
        EXPECT_LT(memoryAfter - memoryDuring, 4 * 1024) << "KiB";
        std::sort(during.begin(), during.end());
        std::printf("flood of %d: descriptors %d (%d before), normal client p95 %.1f ms (%d asked again), heap %lld → "
                    "%lld → %lld KiB\n",
                    count, mostDescriptors, base, during[during.size() * 95 / 100], unanswered, (long long)memoryBefore,
                    (long long)memoryDuring, (long long)memoryAfter);
    }
}

// Strangers, however many their addresses, hold at most all but the share
// kept for clients let in lately: a crowd of them waiting for answers shuts
// no known client out, and a stranger past the share is closed.
TEST(ControlServer, ConnectionsKeptForKnownClientsAreNotTakenByStrangers)
{
    Served s(ControlServer::Limits{10s, true, 8, 8});
    // Set before the listener that counts with it starts.
    s.server.known = [](const QString &peer) { return peer == QStringLiteral("127.0.0.1"); };
    s.server.start(0);
    const int strangersShare = 8 - ControlServer::keptFor(8);
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 8; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1))));
        socket->connectToHost(QStringLiteral("127.0.0.1"), s.server.port());
        ASSERT_TRUE(socket->waitForConnected(60'000));
        socket->write("GET /hold HTTP/1.1\r\n\r\n");
        socket->flush();
        crowd.push_back(std::move(socket));
        if (i < strangersShare) {
            ASSERT_TRUE(s.waitHeld(size_t(i + 1)));
        }
    }
    // Those past the share were closed unanswered, never handed on.
    for (int i = strangersShare; i < 8; ++i)
        EXPECT_EQ(readToClose(*crowd[size_t(i)]), QByteArray()) << i;
    EXPECT_EQ(s.count(), size_t(strangersShare));
    const QByteArray answer = exchange(s.server.port(), "GET /api/state HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
    for (auto &reply : s.held)
        reply(200, "text/plain", "late");
}

// With every place taken, one each by eight addresses, a newcomer takes the
// place of the one that has waited longest: a client come lately, such as a
// phone whose head is on its way, is not the one to go.
TEST(ControlServer, ANewcomerTakesTheOldestPlaceOfTheAddressesHoldingMost)
{
    // A lifetime the test outlasts, so that only the newcomer closes one.
    Served s(ControlServer::Limits{40s, true, 8, 8});
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Taken in by the gate in the order they connect, from the listen queue.
    for (int i = 8; i >= 1; --i)
        idle.push_back(connectTo(s.server.port(), QStringLiteral("127.0.8.%1").arg(i)));
    const QByteArray answer =
        exchange(s.server.port(), "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", QStringLiteral("127.0.8.20"));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
    EXPECT_EQ(readToClose(*idle.front(), 20'000), QByteArray());
    EXPECT_NE(idle.front()->state(), QAbstractSocket::ConnectedState) << "the oldest, from 127.0.8.8, went";
    char byte = 0;
    errno = 0;
    EXPECT_EQ(::recv(int(idle.back()->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN) << "the newest, from 127.0.8.1, stays";
}
