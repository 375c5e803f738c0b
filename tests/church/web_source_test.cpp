// The web layer's page: loaded off screen from pages this test serves on
// loopback, captured into the frame store, scrolled and unloaded.

#include "church/web/WebSource.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace tvx;
using tvx::test::processEventsUntil;

// Debian's Qt WebEngine frees one of its own objects with a mismatched size
// when a page closes; that is the browser's, not ours.
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0"; }

namespace {


// Serves fixed pages by path; any other path is a 404 with no body.
class PageServer final : public QObject {
public:
    // Port 0 lets the system pick a free port, which url() reads back from the server, so tests
    // can run side by side without agreeing on a number.
    PageServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                // TCP may deliver a request in several pieces, so the bytes are gathered per
                // socket, and nothing is answered until the blank line that ends the headers has
                // come.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request_[s] += s->readAll();
                    if (!request_[s].contains("\r\n\r\n"))
                        return;
                    // The path is the second word of the request line: "GET /caixa HTTP/1.1" gives
                    // "/caixa".
                    const QByteArray path = request_[s].split(' ').value(1);
                    // Dropped as soon as it is parsed, because a later socket may get the same
                    // address and must start with an empty request.
                    request_.erase(s);
                    const auto page = pages.find(path);
                    const QByteArray body = page == pages.end() ? QByteArray() : page->second;
                    s->write((page == pages.end() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                             QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes once the written bytes have gone out; the disconnected signal then
                    // deletes the socket.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char *path) const { return "http://127.0.0.1:" + QString::number(server_.serverPort()) + path; }
    // Looked up when a request arrives, so a page must be in here before the load that asks for
    // it. Keys carry the leading slash.
    std::map<QByteArray, QByteArray> pages;

private:
    QTcpServer server_;
    std::map<QTcpSocket *, QByteArray> request_;
};

// The body sets no background. A pixel at (100, 100) lies inside the red box and one at (500, 300)
// outside it, which is how the tests tell page content from page background.
const QByteArray boxPage =
    "<html><head><title>caixa</title></head><body style='margin:0'>"
    "<div id=box style='position:absolute;left:0;top:0;width:200px;height:200px;background:rgb(255,0,0)'></div>"
    "</body></html>";
// In a view 360 pixels high this leaves 5640 pixels to scroll, so a scrolling test doesn't reach
// the end at once.
const QByteArray tallPage =
    "<html><body style='margin:0;background:white'><div style='height:6000px'>alto</div></body></html>";

class Web : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.pages["/caixa"] = boxPage;
        server.pages["/alto"] = tallPage;
        settings.width = 640;
        settings.height = 360;
        settings.fps = 30;
    }

    // Tests change `settings` first and then call this: the settings go in before the load, so
    // that the page opens with the new address, CSS and transparency. It returns before the page
    // has arrived; callers wait on the frames or the status.
    void show(const QString &url)
    {
        settings.url = url;
        web.apply(settings);
        web.load(true);
        web.startCapture();
    }
    // Needs a frame in the store, so waits that may start before the first capture ask captured()
    // first.
    QRgb pixel(int x, int y) const { return web.frames()->current().pixel(x, y); }
    bool captured() const { return !web.frames()->current().isNull(); }
    // The page's answer comes through a callback, so events are processed until it sets `done`. If
    // the wait ends without an answer, the expectation fails and an empty value is returned.
    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool done = false;
        web.view()->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
        return result;
    }
    double scrollTop() { return evaluate("document.scrollingElement.scrollTop").toDouble(); }
    // Waits for `n` more captures to land in the store.
    void waitCaptures(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The cache key changes with each new image, even when the pixels are the same, so
            // captures of a page that stands still are counted too.
            const qint64 key = web.frames()->current().cacheKey();
            ASSERT_TRUE(processEventsUntil([&] { return web.frames()->current().cacheKey() != key; }));
        }
    }

    PageServer server;
    WebSource web;
    WebSourceSettings settings;
};

} // namespace

TEST(WebScripts, TheCssReachesThePageAsOneStringLiteral)
{
    // Each text must survive a round trip. The literal is wrapped in brackets because the parser
    // wants an array or object at the top, and the decoded element must equal the CSS. U+2028 is
    // checked apart: JSON allows it raw in a string, but older JavaScript takes it as a line end.
    for (const QString &css : {QString("a { content: \"x\" }"), QString("\\\"; alert(1); //"),
                               QString("linha 1\nlinha 2\r\n'aspas'"), QString("</script>\u2028fim"), QString()}) {
        const QString literal = WebSource::jsString(css);
        ASSERT_TRUE(literal.startsWith('"') && literal.endsWith('"')) << literal.toStdString();
        EXPECT_FALSE(literal.contains('\n') || literal.contains(QChar(0x2028)));
        const QJsonDocument back = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
        EXPECT_EQ(back.array().at(0).toString(), css) << literal.toStdString();
    }
    // Numbers are pasted into script text, so NaN and infinity must turn into 0.0, as their
    // printed forms would not be script numbers.
    EXPECT_EQ(WebSource::jsNumber(40), "40.0");
    EXPECT_EQ(WebSource::jsNumber(-120), "-120.0");
    EXPECT_EQ(WebSource::jsNumber(0.1), "0.1");
    EXPECT_EQ(WebSource::jsNumber(std::nan("")), "0.0");
    EXPECT_EQ(WebSource::jsNumber(INFINITY), "0.0");
    // A negative speed is written as 0.0, which makes the script return before it scrolls.
    EXPECT_TRUE(WebSource::autoScrollScript(-5, false).contains("var sp = 0.0; if (sp <= 0) return;"));
    EXPECT_TRUE(WebSource::autoScrollScript(40, true).contains("      if (true) { pause = 4;"));
    // The pause is 1000 / fps in milliseconds, held between 33 and 1000: 10 fps gives 100, 60 fps
    // would give about 17 but gives 33, and 0.5 fps would give 2000 but gives 1000. Zero and NaN
    // also give the longest pause.
    for (const auto &[fps, ms] : {std::pair{0.0, 1000}, {0.5, 1000}, {1.0, 1000}, {10.0, 100}, {60.0, 33}, {NAN, 1000}})
        EXPECT_EQ(WebSource::capturePause(fps), ms) << fps;
}

TEST(WebScripts, AddressProblemsLoadNothing)
{
    WebSource web;
    WebSourceSettings s;
    // White space alone counts as no address, which has its own message, apart from the one for a
    // malformed address below.
    s.url = "  \n";
    web.apply(s);
    web.load(true);
    EXPECT_EQ(web.status(), "Informe o endereço da página");
    s.url = "http://exa mple.com/";
    web.apply(s);
    web.load(true);
    EXPECT_EQ(web.status(), "Endereço inválido");
    EXPECT_FALSE(web.loadedURL());
}

TEST_F(Web, ATransparentPageKeepsItsAlphaAndTheCssApplies)
{
    show(server.url("/caixa").mid(7));  // without the scheme: http:// is added
    EXPECT_EQ(web.loadedURL(), server.url("/caixa"));
    // Read before any event is processed, so the load can't have finished yet.
    EXPECT_EQ(web.status(), "Carregando…");
    // Waits for the colour and not just for a frame, since a capture may come before the box is
    // painted.
    ASSERT_TRUE(processEventsUntil([&] { return captured() && qRed(pixel(100, 100)) > 200; }));
    EXPECT_EQ(web.status(), "Página carregada: " + server.url("/caixa"));
    EXPECT_EQ(web.frames()->current().size(), QSize(640, 360));
    EXPECT_EQ(qAlpha(pixel(500, 300)), 0) << "the page background is see-through";
    EXPECT_EQ(qAlpha(pixel(100, 100)), 255);

    // Quotes, backslashes, line breaks and a would-be script end stay text.
    settings.css = "/* \"; document.title = 'invadido'; \" ' \\ \n </style></script> */\n"
                   "#box { background: rgb(0, 0, 255) !important; }";
    show(server.url("/caixa"));
    ASSERT_TRUE(processEventsUntil([&] { return qBlue(pixel(100, 100)) > 200 && qRed(pixel(100, 100)) < 50; }));
    EXPECT_EQ(evaluate("document.title").toString(), "caixa");
    EXPECT_EQ(qAlpha(pixel(500, 300)), 0);

    // The page has no background of its own and the CSS is cleared, so alpha 255 outside the box
    // can come from this setting alone.
    settings.transparent = false;
    settings.css.clear();
    show(server.url("/caixa"));
    ASSERT_TRUE(processEventsUntil([&] { return qAlpha(pixel(500, 300)) == 255; })) << "opaque when not transparent";

    web.unload();
    EXPECT_FALSE(captured()) << "unloading empties the store";
    EXPECT_FALSE(web.capturing());
    EXPECT_EQ(web.status(), "Nenhuma página carregada");
}

TEST_F(Web, AFailedLoadSaysSoAndTheLastGoodFrameStays)
{
    show(server.url("/caixa"));
    ASSERT_TRUE(processEventsUntil([&] { return captured() && qRed(pixel(100, 100)) > 200; }));
    // The red box may be seen before the load has ended, so two more captures pass before the
    // reference frame is kept.
    waitCaptures(2);
    const QImage good = web.frames()->current();

    // Two kinds of failure: a port where nobody listens, then a server that answers 404. The 404
    // comes last because its message is checked after the loop.
    for (const QString &url : {"http://127.0.0.1:" + QString::number(test::freeLoopbackPort()) + "/", server.url("/nada")}) {
        show(url);
        ASSERT_TRUE(processEventsUntil([&] { return web.status().startsWith("Não abriu: "); })) << web.status().toStdString();
        QTest::qWait(300);  // a few capture passes over the browser's error page
        EXPECT_EQ(web.frames()->current(), good) << web.status().toStdString();
    }
    EXPECT_EQ(web.status(), "Não abriu: o servidor respondeu HTTP 404");
    show(server.url("/caixa"));
    ASSERT_TRUE(processEventsUntil([&] { return web.status().startsWith("Página carregada"); }));
    waitCaptures(1);
    // Compares keys and not pixels, because the reloaded page looks the same as the kept frame.
    EXPECT_NE(web.frames()->current().cacheKey(), good.cacheKey()) << "a good page captures again";
}

TEST_F(Web, ScrollingMovesThePageAndSpeedZeroStopsIt)
{
    settings.scrollSpeed = 600;
    settings.scrollLoop = false;
    show(server.url("/alto"));
    ASSERT_TRUE(processEventsUntil([&] { return web.status().startsWith("Página carregada"); }));
    ASSERT_TRUE(processEventsUntil([&] { return scrollTop() > 100; })) << "the page scrolls by itself";

    settings.scrollSpeed = 0;
    web.apply(settings);
    // Read after the speed has been set to 0; five more captures then give a scroll that still ran
    // the time to show itself.
    const double stopped = scrollTop();
    waitCaptures(5);
    EXPECT_DOUBLE_EQ(scrollTop(), stopped) << "speed 0 stops the scroll";

    // The page stood below 100, so 60 pixels up can't be cut short by the top.
    web.scrollBy(-60);
    ASSERT_TRUE(processEventsUntil([&] { return scrollTop() == stopped - 60; }));
    // A NaN step goes in just before the jump to the top, which must still arrive at 0.
    web.scrollBy(NAN);
    web.scrollToTop();
    ASSERT_TRUE(processEventsUntil([&] { return scrollTop() == 0; }));
}
