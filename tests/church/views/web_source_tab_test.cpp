// The web-source tab against a page this test serves on loopback: load,
// reload and unload with their statuses, the preview, the size presets and
// the manual scroll steps.

#include "church/views/WebSourceTab.h"
#include "church/web/WebSource.h"
#include "church_pages_support.h"
#include "graphics/views/LayerButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

// Debian's Qt WebEngine frees one of its own objects with a mismatched size
// when a page closes; that is the browser's, not ours.
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0"; }

namespace {

// One small page on every path.
class OnePageServer final : public QObject {
public:
    OnePageServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    if (!s->peek(1 << 16).contains("\r\n\r\n"))
                        return;
                    s->readAll();
                    const QByteArray body = "<html><body style='margin:0;background:rgb(0,0,255)'>placar</body></html>";
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return "http://127.0.0.1:" + QString::number(server_.serverPort()) + "/placar"; }

private:
    QTcpServer server_;
};

class WebTab : public ChurchFixture {
protected:
    WebTab() { webPage = &WebSource::make; }
    QString status() const { return c->webSource().status(); }
    bool waitStatus(const QString &wanted) { return processEventsUntil([&] { return status() == wanted; }); }
};

} // namespace

TEST_F(WebTab, LoadReloadAndUnloadShowTheirStatuses)
{
    OnePageServer server;
    WebSourceTab tab(c->churchController(), c->webSource());
    tab.resize(400, 1200);
    tab.show();
    EXPECT_EQ(tab.statusLine()->text()->text(), "Nenhuma página carregada");
    EXPECT_FALSE(tab.previewHasFrame());

    tab.button("Carregar / recarregar")->click();
    EXPECT_EQ(tab.statusLine()->text()->text(), "Informe o endereço da página");

    // Return in the address field loads, as the button does.
    tab.addressField()->setFocus();
    QTest::keyClicks(tab.addressField(), server.url());
    EXPECT_EQ(c->church().settings().web.url, server.url());
    QTest::keyClick(tab.addressField(), Qt::Key_Return);
    EXPECT_EQ(tab.statusLine()->text()->text(), "Carregando…");
    ASSERT_TRUE(waitStatus("Página carregada: " + server.url()));
    EXPECT_EQ(tab.statusLine()->text()->text(), "Página carregada: " + server.url());
    EXPECT_TRUE(tab.statusLine()->lit());
    ASSERT_TRUE(processEventsUntil([&] { return tab.previewHasFrame(); })) << "the preview shows the capture";

    // Unchanged settings reload anyway; the layer stays off.
    tab.button("Carregar / recarregar")->click();
    EXPECT_EQ(status(), "Carregando…");
    ASSERT_TRUE(waitStatus("Página carregada: " + server.url()));
    EXPECT_FALSE(c->church().webOn());

    // On air, then unloaded: off air first, capture stopped, preview empty.
    tab.onAirButton()->click();
    EXPECT_TRUE(c->church().webOn());
    EXPECT_EQ(tab.onAirButton()->text(), "Tirar Fonte web");
    tab.button("Descarregar")->click();
    EXPECT_FALSE(c->church().webOn());
    EXPECT_EQ(tab.onAirButton()->text(), "Fonte web no ar");
    EXPECT_EQ(tab.statusLine()->text()->text(), "Nenhuma página carregada");
    EXPECT_FALSE(tab.statusLine()->lit());
    EXPECT_FALSE(tab.previewHasFrame());

    // A refused port shows its error instead of staying on "Carregando…".
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    ChurchSettings s = c->church().settings();
    s.web.url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    c->church().setSettings(s);
    tab.button("Carregar / recarregar")->click();
    ASSERT_TRUE(processEventsUntil([&] { return status() != "Carregando…"; }));
    EXPECT_TRUE(status().startsWith("Não abriu: ")) << status().toStdString();
    EXPECT_EQ(tab.statusLine()->text()->text(), status());
}

TEST_F(WebTab, SizePresetsAndScrollSteps)
{
    WebSourceTab tab(c->churchController(), c->webSource());
    tab.button("Faixa 1920×300")->click();
    EXPECT_EQ(c->church().settings().web.width, 1920);
    EXPECT_EQ(c->church().settings().web.height, 300);
    EXPECT_EQ(tab.heightField()->text(), "300");
    // A height that is no whole number is not stored.
    tab.heightField()->setFocus();
    tab.heightField()->selectAll();
    QTest::keyClicks(tab.heightField(), "abc");
    EXPECT_EQ(tab.heightField()->text(), "abc");
    EXPECT_EQ(c->church().settings().web.height, 300);

    struct Case {
        int height;
        bool down;
        double step;
    };
    for (const Case &k : {Case{1080, false, -864}, Case{5000, false, -1728}, Case{0, false, -12.8},
                          Case{1080, true, 864}})
        EXPECT_DOUBLE_EQ(WebSourceTab::pageStep(k.height, k.down), k.step) << k.height;
    EXPECT_EQ(WebSource::jsNumber(WebSourceTab::pageStep(1080, false)), "-864.0");

    // "Parar" wakes with a speed and sets it back to 0.
    EXPECT_FALSE(tab.button("Parar")->isEnabled());
    ChurchSettings s = c->church().settings();
    s.web.scrollSpeed = 40;
    c->church().setSettings(s);
    ASSERT_TRUE(tab.button("Parar")->isEnabled());
    tab.button("Parar")->click();
    EXPECT_EQ(c->church().settings().web.scrollSpeed, 0);
    EXPECT_FALSE(tab.button("Parar")->isEnabled());
}
