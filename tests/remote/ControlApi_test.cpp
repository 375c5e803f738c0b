// The control front: routes, PIN, foreign pages, meters and the panels file,
// answered by the controller; and the same through the running server with curl.
#include "audio/AudioMixer.h"
#include "controller/ControlController.h"
#include "controller/StreamController.h"
#include "core/ControllerFixture.h"
#include "remote/ControlServer.h"
#include "streaming/StreamEngine.h"
#include "support/SocketFlood.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

using namespace tvx;
using namespace tvx::test;

namespace {

// Tests the remote control front at two levels. call() hands a ControlRequest straight to the
// controller and expects the answer before it returns, while askOnce() and curl go through the
// listening server. The controller answers on the thread that runs the Qt events, so a socket
// client works on another thread or in a child process while the main thread keeps running events,
// except where a test holds that thread up on purpose. The Api fixture, the control.* settings and
// the panels file are shared state: settings are written before the server restarts, and both are
// cleared after a test.
struct Answer {
    int status = 0;
    QByteArray type;
    QByteArray body;
    // A body that is not JSON comes out as an empty object, so a lookup in it gives an undefined
    // value and the caller's comparison fails, with no crash on the way.
    QJsonValue json() const
    {
        const QJsonDocument d = QJsonDocument::fromJson(body);
        return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
    }
};

// `mark`: sent by the phone page.
Answer call(AppController &c, const QString &path, QHash<QString, QString> params = {},
            const QString &method = QStringLiteral("GET"), const QString &origin = {}, bool mark = false)
{
    ControlRequest request{method, path, std::move(params), QStringLiteral("10.0.0.7"), origin,
                           QStringLiteral("10.0.0.2:8765")};
    request.panelMark = mark;
    Answer answer;
    int calls = 0;
    // The callback writes to locals by reference, which holds only because the answer comes before
    // handleControl() returns. The counter catches both a missing answer and a second one.
    c.controlController().handleControl(request, [&](int status, const QByteArray &type, const QByteArray &body) {
        ++calls;
        answer = {status, type, body};
    });
    EXPECT_EQ(calls, 1) << "exactly one answer, before returning";
    return answer;
}

const QByteArray apiType = "application/json; charset=utf-8";

// {"ok":false} with the reason, in the operator's words.
bool refusedWithReason(const QByteArray &body)
{
    // A missing "ok" is undefined, not false, so an empty body or one that is not JSON fails here
    // as well as one without a reason.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    return answer["ok"] == false && !answer["reason"].toString().isEmpty();
}

// One request on its own connection from `from` (a loopback address), as a
// phone sends it: the status of the answer, or 0 when the connection closed
// without one.
int askOnce(quint16 port, const QByteArray &request, QByteArray *body = nullptr, const char *from = "127.0.0.1")
{
    // Close-on-exec keeps the socket out of any process started meanwhile; an inherited copy would
    // hold the connection open after this side closed it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding before connecting sets the address the server sees as the caller's, which is how one
    // machine plays many phones. The port stays zero, so the kernel picks a free one.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    if (fd >= 0)
        ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    // A request that could not be sent whole counts as unanswered: nothing is read and the status
    // is 0. MSG_NOSIGNAL turns a connection the server has already closed into an error return
    // where SIGPIPE would end the test program.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[16384];
        // Reads until the server closes the connection, so it relies on answers that end with a
        // close. The 60 s bound one silent wait, not the whole exchange.
        for (pollfd in{fd, POLLIN, 0}; ::poll(&in, 1, 60'000) > 0;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    // The body starts four bytes after the blank line begins. With no answer at all the search
    // gives -1, and the middle of an empty array from 3 on is empty too.
    if (body)
        *body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    // In "HTTP/1.1 200 OK" the nine characters before the code are skipped and the next three
    // read, giving 200.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// Runs `work` on a thread of its own while this one runs its events, where
// the controller answers.
template <typename Work>
auto whileRunningEvents(Work work)
{
    // Set after the result is stored, so once the loop below sees it there is nothing left to wait
    // for but the thread's end.
    std::atomic<bool> done = false;
    // The work has to return a value whose type can be default-constructed; a void function does
    // not fit here.
    decltype(work()) result{};
    std::thread worker([&] {
        result = work();
        done = true;
    });
    // Blocking in join() straight away would deadlock: the worker waits for an answer that this
    // thread gives from its event loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    return result;
}

// Settings and the panels file outlive a test, so they are put in a known state on both sides of
// it. The member f owns the application; c is a borrowed pointer, set once SetUp() has started it.
struct Api : ::testing::Test {
    ControllerFixture f;
    AppController *c = nullptr;
    void SetUp() override
    {
        // Written before the application starts, so it comes up with the control switched off and
        // a port is opened only by a test that asks for one.
        QSettings().setValue(QStringLiteral("control.enabled"), false);
        c = &f.start();
        QFile::remove(ControlController::panelsPath());
    }
    void TearDown() override
    {
        // Removing the keys, not writing values, returns the next test to the defaults. A PIN left
        // behind would turn its plain API calls into 401.
        for (const char *key : {"control.enabled", "control.port", "control.pin"})
            QSettings().remove(QLatin1String(key));
        QFile::remove(ControlController::panelsPath());
    }
    // Opens the server on a free port and returns the port it really listens on, which callers
    // check against 0. An empty pin means that none is asked for. It can be called again in the
    // same test, as the slow-body test does, to restart with another PIN.
    quint16 listen(const QString &pin = {})
    {
        const quint16 port = freeLoopbackPort();
        QSettings().setValue(QStringLiteral("control.enabled"), true);
        QSettings().setValue(QStringLiteral("control.port"), port);
        QSettings().setValue(QStringLiteral("control.pin"), pin);
        // The restart reads the settings, so they come first. The port is not open yet when this
        // returns; the advance below lets the opening finish.
        c->controlController().restartControl();
        f.advance(0.3);
        return c->controlController().controlServer()->port();
    }
};

} // namespace

TEST_F(Api, RoutesWithoutAPin)
{
    struct Case {
        QString path;
        int status;
        QByteArray type;
    };
    // Paths are matched by exact case, and a doubled slash still gives the page. An unknown
    // address is refused as JSON even outside /api, so "/favicon.ico" gets the API type and a
    // reason, not a page.
    const std::vector<Case> cases{
        {"/", 200, "text/html; charset=utf-8"},
        {"//", 200, "text/html; charset=utf-8"},
        {"/index.html", 200, "text/html; charset=utf-8"},
        {"/INDEX.HTML", 404, apiType},
        {"/favicon.ico", 404, apiType},
        {"/API/state", 404, apiType},
        {"/api", 404, apiType},
        {"/api/other", 404, apiType},
        {"/api/state", 200, apiType},
        {"/api/actions", 200, apiType},
        {"/api/meters", 200, apiType},
        {"/api/panels", 200, apiType},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        const Answer a = call(*c, k.path);
        EXPECT_EQ(a.status, k.status);
        EXPECT_EQ(a.type, k.type);
        if (k.status == 404) {
            EXPECT_TRUE(refusedWithReason(a.body)) << a.body.toStdString();
        }
    }
    const QJsonArray actions = call(*c, "/api/actions").json().toArray();
    ASSERT_EQ(actions.size(), qsizetype(c->controlController().catalog().size()));
    const ControlAction first = c->controlController().catalog().front();
    // The whole object is compared, so an extra key in the answer fails this as much as a missing
    // or wrong one.
    EXPECT_EQ(actions[0].toObject(), (QJsonObject{{"id", first.id},
                                                   {"label", first.label},
                                                   {"group", first.group},
                                                   {"feedback", first.feedback},
                                                   {"param", first.param}}));
}

// The catalog is the registered tables, in the protocol's order.
TEST_F(Api, CatalogGroupsInProtocolOrder)
{
    const ControlController &control = c->controlController();
    const std::vector<ControlAction> actions = control.catalog();
    QStringList groups;
    QList<int> sizes;
    QSet<QString> ids;
    for (const ControlAction &a : actions) {
        // A new entry starts whenever the group differs from the previous action's. Were a group
        // split by another in the catalog, its name would appear twice and the comparison of names
        // below would fail.
        if (groups.isEmpty() || groups.back() != a.group) {
            groups << a.group;
            sizes << 0;
        }
        ++sizes.back();
        ids.insert(a.id);
        // The lookup by id has to lead back to the same row as the listing; two rows sharing an id
        // would show different labels here.
        EXPECT_EQ(control.findAction(a.id)->catalog.label, a.label);
    }
    EXPECT_EQ(groups, (QStringList{"Transmissão", "Áudio", "Geral", "GC", "Futebol", "Mídia", "Igreja"}));
    // The counts run parallel to the names above: 12 actions in the first group, 7 in the second,
    // 91 in all. Adding or removing an action means changing the count of its group.
    EXPECT_EQ(sizes, (QList<int>{12, 7, 4, 8, 32, 13, 15}));
    // The set drops repeats, so the sizes agree only when no id occurs twice.
    EXPECT_EQ(ids.size(), qsizetype(actions.size()));
    EXPECT_EQ(actions.front().id, "live_toggle");
    EXPECT_EQ(actions.back().id, "church_clear");
    const RemoteAction *sub = control.findAction("sub");
    ASSERT_TRUE(sub);
    // The parameter names are one comma-separated text and their order is part of what is checked:
    // the side first, then out and in for up to three changes.
    EXPECT_EQ(sub->catalog.param.split(','), (QStringList{"side", "out", "in", "out2", "in2", "out3", "in3"}));
    EXPECT_EQ(control.findAction("fade_time")->catalog.label, "Tempo da fusão ±s");
    // Ids are case-sensitive, and an unknown or empty one gives a null pointer, which a caller
    // must check before use.
    EXPECT_EQ(control.findAction("LIVE_TOGGLE"), nullptr);
    EXPECT_EQ(control.findAction(""), nullptr);
}

// What a phone opens is the panel itself, whole and self-contained: it reaches
// nothing but this server's own API.
TEST_F(Api, ThePageIsTheWholePanelAndLoadsNothingFromOutside)
{
    const Answer a = call(*c, "/");
    ASSERT_EQ(a.status, 200);
    EXPECT_TRUE(a.body.contains("<title>Tavrixel · Controle</title>"));
    EXPECT_TRUE(a.body.contains("'/api/state'"));
    EXPECT_EQ(call(*c, "/index.html").body, a.body);
    EXPECT_TRUE(a.body.contains(R"(<link rel="icon" href="data:,">)")) << "or the browser asks for /favicon.ico";
    for (const char *outside : {"http://", "https://", "src=", "@import", "url(", "@font-face"})
        EXPECT_FALSE(a.body.contains(outside)) << outside;
    // The word boundaries make this a whole-word match: "Mac" alone fails, "Machine" would not.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\bMac\\b")).match(QString::fromUtf8(a.body)).hasMatch())
        << "the operator's machine is the computer";
}

TEST_F(Api, PinGuardsEveryApiRouteButNotThePage)
{
    // Stored with blanks around it on purpose: the stored PIN is trimmed before comparing, so 4821
    // opens the API. A parameter gets no such trimming, as the "4821 " case below shows.
    QSettings().setValue(QStringLiteral("control.pin"), QStringLiteral(" 4821\t"));
    struct Case {
        QString path;
        QHash<QString, QString> params;
        int status;
    };
    // The PIN is checked before the route: an unknown address gives 401 without it and 404 with
    // it, so a caller without the PIN does not learn which routes exist. Either "pin" or "_pin" is
    // enough, and a wrong "_pin" beside a right "pin" still passes.
    const std::vector<Case> cases{
        {"/api/state", {}, 401},
        {"/api/other", {}, 401},
        {"/api/state", {{"pin", "4822"}}, 401},
        {"/api/state", {{"_pin", "4821 "}}, 401},
        {"/api/other", {{"pin", "4821"}}, 404},
        {"/api/state", {{"_pin", "4821"}}, 200},
        {"/api/state", {{"_pin", "0000"}, {"pin", "4821"}}, 200},
        {"/", {}, 200},
        {"/index.html", {}, 200},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path.toStdString() + " " + k.params.value("pin").toStdString());
        const Answer a = call(*c, k.path, k.params);
        EXPECT_EQ(a.status, k.status);
        if (k.status == 401) {
            // This flag sets a PIN refusal apart from other refusals without reading the reason's
            // text.
            EXPECT_EQ(QJsonDocument::fromJson(a.body)["pin"], true);
            EXPECT_TRUE(refusedWithReason(a.body)) << a.body.toStdString();
            EXPECT_EQ(a.type, apiType);
        }
    }
}

TEST_F(Api, APageElsewhereInTheBrowserChangesNothing)
{
    const QString posted = R"([{"nome":"A"}])";
    // "null" is what browsers send as the Origin of a page with none of its own, such as a
    // sandboxed frame. It has to be refused like a foreign address, not taken for a missing
    // header.
    for (const QString &origin : {QStringLiteral("http://evil.example"), QStringLiteral("null")}) {
        const Answer a = call(*c, "/api/panels", {{"data", posted}}, "POST", origin);
        EXPECT_EQ(a.status, 403);
        EXPECT_TRUE(refusedWithReason(a.body)) << a.body.toStdString();
    }
    // The refusal comes before the store is touched, so neither attempt leaves a file behind.
    EXPECT_FALSE(QFile::exists(ControlController::panelsPath()));
    // The same save passes once the Origin names the host the request was sent to and the page's
    // mark is there.
    EXPECT_EQ(call(*c, "/api/panels", {{"data", posted}}, "POST", "http://10.0.0.2:8765", true).status, 200);
}

// A browser request looks like curl's on a plain-http network address; but
// for the phone page's own mark, or the PIN, it changes nothing. Reads stay
// open to it; control surfaces and scripts need nothing.
TEST_F(Api, ABrowserDrivesTheShowOnlyFromThePanelOrWithThePin)
{
    const QString mozilla = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120 Safari/537.36";
    const QString own = "http://10.0.0.2:8765";
    struct Case {
        const char *what;
        QString path;
        QString pin;  // stored
        QHash<QString, QString> params;
        QString userAgent, origin, referer, fetchSite, fetchMode;
        bool mark;
        int status;
    };
    const QString act = "/api/action/master_set";
    const QString panels = "/api/panels";
    // A Mozilla user agent, an Origin, a Referer or Sec-Fetch-Site each mark a request as a
    // browser's; Sec-Fetch-Mode alone does not, since Node's fetch sends it too. The mark lets the
    // page through only while no PIN is stored: with one stored, a request lacking it gets 401
    // whatever else it carries.
    const std::vector<Case> cases{
        {"curl", act, {}, {}, "curl/7.88.1", {}, {}, {}, {}, false, 200},
        {"a script with no headers", act, {}, {}, {}, {}, {}, {}, {}, false, 200},
        {"Companion", act, {}, {}, "got (https://github.com/sindresorhus/got)", {}, {}, {}, {}, false, 200},
        {"an image of a page elsewhere", act, {}, {}, mozilla, {}, {}, {}, {}, false, 403},
        {"the address typed in a browser", act, {}, {}, mozilla, {}, {}, "none", "navigate", false, 403},
        {"a referer alone", act, {}, {}, {}, {}, own + "/", {}, {}, false, 403},
        {"an origin alone", act, {}, {}, {}, own, {}, {}, {}, false, 403},
        {"Sec-Fetch-Site alone", act, {}, {}, {}, {}, {}, "cross-site", {}, false, 403},
        {"Node's fetch in a script", act, {}, {}, "node", {}, {}, {}, "cors", false, 200},
        {"a panels save", panels, {}, {}, mozilla, {}, {}, {}, {}, false, 403},
        {"the phone page", act, {}, {}, mozilla, own, own + "/", "same-origin", "cors", true, 200},
        {"the phone page saving", panels, {}, {}, mozilla, own, own + "/", {}, {}, true, 200},
        {"a browser with the PIN", act, "4821", {{"pin", "4821"}}, mozilla, {}, {}, {}, {}, false, 200},
        {"a browser without it", act, "4821", {}, mozilla, {}, {}, {}, {}, false, 401},
        {"the page without it", act, "4821", {}, mozilla, own, {}, {}, {}, true, 401},
    };
    // Lowered before each use, so the first action asks for -2 dB, the next for -3 and so on. No
    // two cases ask for the same level, so an action that ran shows as a change.
    double db = -1;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The PIN is read from the settings at each request, so a case changes it without a
        // restart. An empty one switches it off.
        QSettings().setValue(QStringLiteral("control.pin"), k.pin);
        // The file's existence is the evidence of a save, so one left by an earlier case has to go
        // first.
        QFile::remove(ControlController::panelsPath());
        const double before = c->stream().settings().masterDB;
        QHash<QString, QString> params = k.params;
        params.insert(k.path == act ? "db" : "data", k.path == act ? QString::number(--db) : QStringLiteral("[]"));
        ControlRequest request{"POST", k.path, params, "10.0.0.7", k.origin, "10.0.0.2:8765", k.referer,
                               k.fetchSite, k.fetchMode, k.userAgent, k.mark};
        int status = 0;
        QByteArray body;
        c->controlController().handleControl(request, [&](int code, const QByteArray &, const QByteArray &answer) {
            status = code;
            body = answer;
        });
        EXPECT_EQ(status, k.status);
        // The status alone could lie, so the effect is checked as well: the master level moved or
        // the file appeared exactly when the answer was 200.
        const bool ran = k.path == act ? c->stream().settings().masterDB != before
                                       : QFile::exists(ControlController::panelsPath());
        EXPECT_EQ(ran, k.status == 200);
        if (k.status == 403) {
            EXPECT_TRUE(QJsonDocument::fromJson(body)["reason"].toString().startsWith("Pedido de navegador recusado"))
                << body.toStdString();
        }
    }
    // The last cases stored a PIN, which would answer the reads below with 401.
    QSettings().remove(QStringLiteral("control.pin"));
    for (const QString &read : {QStringLiteral("/api/state"), QStringLiteral("/api/actions"), panels}) {
        ControlRequest request{"GET", read, {}, "10.0.0.7", {}, "10.0.0.2:8765", {}, {}, {}, mozilla};
        int status = 0;
        c->controlController().handleControl(request, [&](int code, const QByteArray &, const QByteArray &) { status = code; });
        EXPECT_EQ(status, 200) << read.toStdString();
    }
}

TEST_F(Api, PanelsAreStoredByteForByteAndAFailedWriteIsNotOk)
{
    // With no file stored yet the answer is an empty list, so a new phone gets valid JSON and not
    // an error.
    EXPECT_EQ(call(*c, "/api/panels").body, "[]");
    struct Case {
        QHash<QString, QString> params;
        int status;
    };
    // A browser's JSON reader refuses a control character inside a string,
    // which would leave every phone without its panels.
    const std::vector<Case> refused{
        {{}, 400},
        {{{"dados", "[]"}}, 400},
        {{{"data", R"({"a":1})"}}, 400},
        {{{"data", "[1,"}}, 400},
        {{{"data", "[{\"name\":\"a\tb\"}]"}}, 400},
        {{{"data", "[{\"name\":\"a\nb\"}]"}}, 400},
        {{{"data", QStringLiteral("[{\"name\":\"a\\\\\u0001\"}]")}}, 400},
        // Qt's reader takes these; JSON.parse, and so every phone, does not.
        {{{"data", "[1.]"}}, 400},
        {{{"data", "[.5]"}}, 400},
        {{{"data", R"(["\x41"])"}}, 400},
        {{{"data", "1."}}, 400},
        {{{"data", QStringLiteral("\uFEFF[]")}}, 400},
    };
    for (const Case &k : refused) {
        SCOPED_TRACE(k.params.value("data").toStdString());
        const Answer a = call(*c, "/api/panels", k.params, "POST");
        EXPECT_EQ(a.status, k.status);
        EXPECT_TRUE(refusedWithReason(a.body)) << a.body.toStdString();
        // Checked after each refusal, so a text that was written first and refused afterwards
        // would be caught by its own case.
        EXPECT_FALSE(QFile::exists(ControlController::panelsPath()));
    }
    // Raw tabs and line ends are legal JSON between values, and inside the string they stand
    // escaped. A check that refused control characters wherever they occur would wrongly turn this
    // one down.
    const QString escaped = "[\t{\"name\":\"a\\tb \\\"\\u0001\"}\r\n]";
    EXPECT_EQ(call(*c, "/api/panels", {{"data", escaped}}, "POST").status, 200);
    EXPECT_EQ(call(*c, "/api/panels").body, escaped.toUtf8());
    QFile::remove(ControlController::panelsPath());
    // Uneven blanks and 2.50 would not survive being parsed and written out again, so equal bytes
    // on the way back show that the posted text itself is kept.
    const QString posted = QStringLiteral("[ {\"nome\": \"Culto\",  \"b\":[1, 2.50]} ]");
    const Answer stored = call(*c, "/api/panels", {{"data", posted}}, "POST");
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, R"({"ok":true})");
    // The method decides: a GET that carries "data" returns what is stored and leaves it alone.
    EXPECT_EQ(call(*c, "/api/panels", {{"data", "ignored on a read"}}).body, posted.toUtf8());

    // The file cannot be written (its place is taken by a folder).
    QFile::remove(ControlController::panelsPath());
    // A folder in the file's place makes the write fail whatever the user's rights are; a
    // read-only file would not stop an administrator.
    ASSERT_TRUE(QDir().mkpath(ControlController::panelsPath()));
    const Answer failed = call(*c, "/api/panels", {{"data", "[]"}}, "POST");
    EXPECT_NE(failed.status, 200);
    EXPECT_EQ(failed.body, R"({"ok":false,"reason":"Não foi possível salvar os painéis: é uma pasta.","why":"é uma pasta"})");
    // TearDown() removes a file, which does not work on a folder. Left here, it would make later
    // saves fail in other tests.
    QDir(ControlController::panelsPath()).removeRecursively();
}

// Over a raw socket, as a phone or a script sends them: the store refuses
// JSON a browser refuses and keeps what a browser reads; an action that
// cannot act on a fresh show says what it needs.
TEST_F(Api, OverTheWireTheStoreIsStrictAndActionsSayWhatTheyNeed)
{
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    // Content-Length is taken from the body as sent, still percent-encoded, so an empty body
    // announces 0. The request runs on a worker because this thread has to give the answer.
    const auto post = [port](const QByteArray &target, const QByteArray &body, QByteArray *answer) {
        const QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return whileRunningEvents([&] { return askOnce(port, request, answer); });
    };
    QByteArray answer;
    // Percent-encoded forms of texts a browser's reader refuses: "%5B1.%5D" arrives as [1.] and
    // "%22%5Cx41%22" as a string with an \x escape. They show that the check sees the decoded
    // text.
    for (const QByteArray data : {"1.", ".5", "%22%5Cx41%22", "%5B1.%5D", "%5B.5%5D", "%5B%22%5Cx41%22%5D"}) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_EQ(post("/api/panels", "data=" + data, &answer), 400);
        EXPECT_TRUE(refusedWithReason(answer)) << answer.toStdString();
    }
    EXPECT_FALSE(QFile::exists(ControlController::panelsPath()));
    EXPECT_EQ(post("/api/panels", "data=%5B%7B%22name%22%3A%22a%22%7D%5D", &answer), 200);
    ASSERT_EQ(whileRunningEvents([&] { return askOnce(port, "GET /api/panels HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", &answer); }),
              200);
    EXPECT_EQ(answer, R"([{"name":"a"}])");

    // Known actions with nothing to act on get 409, not 404 or 400: the request is right and the
    // state of the show is what stands in the way.
    for (const char *id : {"media_toggle", "live_stop", "goal_anim"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(post(QByteArray("/api/action/") + id, {}, &answer), 409);
        EXPECT_TRUE(refusedWithReason(answer)) << answer.toStdString();
    }
}

TEST_F(Api, MetersFollowTheChannelsOfTheStreamSettings)
{
    StreamSettings settings = c->stream().settings();
    settings.channels.resize(2);
    // -6.25 has an exact binary form, so it can be compared for equality after its trip through
    // JSON.
    settings.channels[0].gainDB = -6.25;
    settings.channels[1].muted = true;
    settings.channels[1].pfl = true;
    settings.masterDB = -3;
    c->stream().setSettings(settings);
    const QJsonObject meters = call(*c, "/api/meters").json().toObject();
    const QJsonArray ch = meters["ch"].toArray();
    ASSERT_EQ(ch.size(), 2);
    // Channels are numbered from 1 in the answer though the array starts at 0: channel 0 of the
    // settings is index 1, and index 2 is the muted one.
    EXPECT_EQ(ch[0].toObject(), (QJsonObject{{"index", 1}, {"lv", QJsonArray{0, 0}}, {"db", -6.25},
                                             {"muted", false}, {"pfl", false}}));
    EXPECT_EQ(ch[1].toObject()["index"], 2);
    EXPECT_EQ(ch[1].toObject()["muted"], true);
    EXPECT_EQ(ch[1].toObject()["pfl"], true);
    EXPECT_EQ(meters["master_db"], -3);
    EXPECT_EQ(meters["master_muted"], false);
    EXPECT_EQ(meters["pipeline"], c->stream().pipelineOn());
    EXPECT_TRUE(meters["master"].isArray());
    EXPECT_TRUE(meters["gr"].isDouble());
}

// An id outside the catalog is 404; a known action with a parameter it
// cannot read, or one that names nothing there is, is 400; one that would
// wait on a question at the computer is 409 with the reason. Each answer is
// the state with what was asked, and only a 200 changed anything.
TEST_F(Api, AnActionAnswersWhetherItRanWithTheStateAndWhatWasAsked)
{
    StreamSettings s = c->stream().settings();
    // With a single channel left, index 2 in the mute case below names nothing.
    s.channels.resize(1);
    c->stream().setSettings(s);
    struct Case {
        QString path;
        QHash<QString, QString> params;
        QString id;
        int status;
        QString reason;
    };
    const QString bad = "Parâmetro \"db\" ausente ou inválido.";
    const QString unknown = "Ação \"%1\" desconhecida: os nomes estão em /api/actions, em minúsculas.";
    // The id comes from the path segment after /api/action/ or, without one, from the "id"
    // parameter; a further segment is ignored, and no id at all is reported as an empty name. NaN
    // and infinity are refused like words, while a decimal comma is accepted: "-3,5" sets -3.5 dB.
    const std::vector<Case> cases{
        {"/api/action/no_such_action", {}, "no_such_action", 404, unknown.arg("no_such_action")},
        {"/api/action/LOGO_TOGGLE/extra", {}, "LOGO_TOGGLE", 404, unknown.arg("LOGO_TOGGLE")},
        {"/api/action", {{"id", "no_such_action"}}, "no_such_action", 404, unknown.arg("no_such_action")},
        {"/api/action", {}, "", 404, unknown.arg("")},
        {"/api/action/master_set", {{"db", "NaN"}}, "master_set", 400, bad},
        {"/api/action/master_set", {{"db", "inf"}}, "master_set", 400, bad},
        {"/api/action/master_set", {{"db", "muito"}}, "master_set", 400, bad},
        {"/api/action/master_set", {{"db", ""}}, "master_set", 400, bad},
        {"/api/action/master_set", {}, "master_set", 400, bad},
        {"/api/action/mute", {{"index", "2"}}, "mute", 400, "Nenhum item corresponde ao parâmetro \"index\"."},
        {"/api/action/pipeline_toggle", {}, "pipeline_toggle", 409,
         "Encerre a transmissão e a gravação antes de desligar as fontes."},
        {"/api/action/master_set", {{"db", "-3,5"}}, "master_set", 200, {}},
    };
    // A running pipeline with a recording on is the state in which switching the sources off would
    // need a question, so pipeline_toggle has to answer 409.
    c->streamController().startStreamPipeline();
    c->stream().setRecording(true);
    for (const Case &k : cases) {
        SCOPED_TRACE((k.path + " " + QStringList(k.params.values()).join(',')).toStdString());
        // Taken anew for each case, so a refused action that still moved the level is caught by
        // the case that caused it.
        const double masterBefore = c->stream().settings().masterDB;
        const Answer a = call(*c, k.path, k.params);
        EXPECT_EQ(a.status, k.status);
        EXPECT_EQ(a.type, apiType);
        const QJsonObject state = a.json().toObject();
        EXPECT_EQ(state["ok"], k.status == 200);
        EXPECT_EQ(state["action"], k.id);
        EXPECT_EQ(state["reason"].toString(), k.reason);
        EXPECT_EQ(state.contains("live"), k.status != 404) << "the whole state comes with a known action only";
        if (k.status != 200) {
            EXPECT_EQ(c->stream().settings().masterDB, masterBefore);
        }
    }
    // The accepted case runs last, so the level it set is the one left after the loop.
    EXPECT_EQ(c->stream().settings().masterDB, -3.5);
    EXPECT_TRUE(c->stream().pipelineOn());
    EXPECT_TRUE(f.confirmations.isEmpty()) << "nothing was asked at the computer";
    c->stream().setRecording(false);
}

// The phone reads what the window shows: pictures the recording loses turn
// the health into a warning and are told in its text, live or not. The
// recording's encode stands still here, so after a second of pictures in
// hand it gives way.
TEST_F(Api, TheHealthTellsThePicturesTheRecordingLoses)
{
    StreamSettings s = c->stream().settings();
    s.width = 160;
    s.height = 96;
    // No destination that needs the internet: the verdict is the recording's
    // on a machine without one too.
    s.destinations.clear();
    c->stream().setSettings(s);
    StreamEngine &engine = c->streamController().engine();
    // A gate that stops the recording's encode until release() opens it. The flag changes under
    // the lock and the waiters are woken after it, so a thread about to wait cannot miss the
    // change.
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        bool held = true;
        void release()
        {
            {
                std::lock_guard guard(lock);
                held = false;
            }
            changed.notify_all();
        }
    };
    c->streamController().startStreamPipeline();
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "off air");
        // Shared with the callback given to the engine, so the gate stays alive as long as an
        // encoding thread may still look at it, even past this pass of the loop.
        const auto hold = std::make_shared<Hold>();
        engine.setBeforeEncode([hold](StreamEngine::Output output) {
            std::unique_lock guard(hold->lock);
            // Other outputs pass straight through; only recordH waits. The condition is tested
            // again after each wake-up, so a spurious one does not open the gate.
            hold->changed.wait(guard, [&] { return !hold->held || output != StreamEngine::Output::recordH; });
        });
        // A failed ASSERT leaves the test at once. This guard then opens the gate on the way out,
        // so no encoding thread is left waiting on it. On the normal path the gate is already open
        // and a second release changes nothing.
        struct Release {
            Hold &hold;
            ~Release() { hold.release(); }
        } release{*hold};
        QString error;
        ASSERT_TRUE(engine.startRecording(freshFolder("perdas") + "/h.mov", {}, s, &error)) << error.toStdString();
        // The recording was started on the engine directly, so the stream's own flags, from which
        // the state is told, are set by hand.
        c->stream().setRecording(true);
        c->stream().setLive(live);
        c->stream().setStartedAt(live ? std::optional(QDateTime::currentDateTime()) : std::nullopt);

        const QRegularExpression told(QStringLiteral("gravação.*(perdendo imagens|imagens perdidas)"));
        QJsonObject state;
        // The timer starts inside the first pass, so the body runs at least once; after that up to
        // 60 s of real time are allowed. The advance drives the health evaluation, and the sleep
        // leaves the engine's threads time to lose pictures.
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 60000;) {
            if (!t.isValid())
                t.start();
            f.advance(1.0); // one health evaluation
            state = call(*c, "/api/state").json().toObject();
            if (state["health"] == "warning" && told.match(state["health_text"].toString()).hasMatch())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(state["health"], "warning");
        EXPECT_TRUE(told.match(state["health_text"].toString()).hasMatch())
            << state["health_text"].toString().toStdString();
        EXPECT_GT(c->streamMonitor().recordDropped(), 0u);

        // The gate has to open before the recording is stopped and awaited: an encode still held
        // could not finish, and the wait would run to its limit.
        hold->release();
        engine.stopRecording(nullptr);
        EXPECT_TRUE(engine.waitForRecordings(120'000));
        c->stream().setRecording(false);
        c->stream().setLive(false);
        c->stream().setStartedAt(std::nullopt);
        // The health text is worked out at an evaluation, so one more has to pass before the
        // warning can be gone.
        f.advance(1.0);
        EXPECT_EQ(call(*c, "/api/state").json().toObject()["health_text"], "") << "nothing records";
    }
}

// One value of the live state as plain text, for a control surface that
// reads a single key: a text as itself, anything else as its JSON.
TEST_F(Api, OneKeyOfTheStateAsPlainText)
{
    c->stream().setLive(true);
    StreamSettings s = c->stream().settings();
    s.fadeSeconds = 1.5;
    c->stream().setSettings(s);
    const QJsonObject state = call(*c, "/api/state").json().toObject();
    struct Case {
        QString key;
        int status;
        QByteArray body;
    };
    // An empty text is still a value: "error" answers 200 with an empty body, while a key that
    // does not exist, or has another case, answers 404 in JSON. A list comes as compact JSON,
    // taken here from the state read just above.
    const std::vector<Case> cases{
        {"live", 200, "true"},
        {"rec", 200, "false"},
        {"app", 200, "Tavrixel"},
        {"page", 200, "gc"},
        {"error", 200, ""},
        {"home_score", 200, "0"},
        {"fade_seconds", 200, "1.5"},
        {"sources", 200, QJsonDocument(state["sources"].toArray()).toJson(QJsonDocument::Compact)},
        {"no_such_key", 404, {}},
        {"LIVE", 404, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.key.toStdString());
        const Answer a = call(*c, "/api/state/" + k.key);
        EXPECT_EQ(a.status, k.status);
        EXPECT_EQ(a.type, k.status == 200 ? QByteArray("text/plain; charset=utf-8") : apiType);
        if (k.status == 200) {
            EXPECT_EQ(a.body, k.body);
        } else {
            EXPECT_TRUE(refusedWithReason(a.body)) << a.body.toStdString();
        }
    }
    QSettings().setValue(QStringLiteral("control.pin"), QStringLiteral("4821"));
    EXPECT_EQ(call(*c, "/api/state/live").status, 401) << "the PIN guards it like the rest";
    EXPECT_EQ(call(*c, "/api/state/live", {{"pin", "4821"}}).body, "true");
}

namespace {

struct Curl {
    int exit = -1;
    QByteArray out;
};

// curl in the background while the main thread answers; waits for its end.
Curl curl(const QStringList &args)
{
    QProcess process;
    // The -i option puts the status line and headers into the output, where the callers look for
    // them, and the time limit ends a request that is never answered.
    process.start(findProgram("curl"), QStringList{"-s", "-i", "--max-time", "8"} + args);
    processEventsUntil([&] { return process.state() == QProcess::NotRunning; });
    return {process.exitCode(), process.readAllStandardOutput()};
}

} // namespace

TEST_F(Api, TheRunningServerAnswersCurlAndTellsWhatItListensOn)
{
    if (findProgram("curl").isEmpty())
        GTEST_SKIP() << "curl is not installed";
    const quint16 port = freeLoopbackPort();
    QSettings().setValue(QStringLiteral("control.enabled"), true);
    QSettings().setValue(QStringLiteral("control.port"), port);
    QSettings().setValue(QStringLiteral("control.pin"), QStringLiteral("4821"));
    c->controlController().restartControl();
    // Right after the restart the status still says that the port is being opened; it changes once
    // the fixture has advanced.
    EXPECT_EQ(c->control().status(), QStringLiteral("Abrindo…"));
    f.advance(0.3);
    EXPECT_EQ(c->control().status(), QStringLiteral("Ouvindo na porta %1").arg(port));
    EXPECT_TRUE(c->control().ok());
    ASSERT_EQ(c->controlController().controlServer()->port(), port);

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    struct Case {
        QStringList args;
        QByteArray statusLine;
        QByteArray body;
    };
    // Each body is the beginning of the expected one, and an empty body is not compared. Blanks
    // around the PIN header's value are dropped, OPTIONS is answered without a PIN, and a foreign
    // Origin is refused even with the right PIN.
    const std::vector<Case> cases{
        {{base + "/api/state"}, "HTTP/1.1 401 Unauthorized", R"({"ok":false,"pin":true,"reason":"PIN ausente)"},
        {{"-H", "X-TVX-PIN:   4821  ", base + "/api/state"}, "HTTP/1.1 200 OK", {}},
        {{base + "/api/state?pin=4821"}, "HTTP/1.1 200 OK", {}},
        {{base + "/"}, "HTTP/1.1 200 OK", {}},
        {{base + "/INDEX.HTML"}, "HTTP/1.1 404 Not Found", R"({"ok":false,"reason":"Endereço desconhecido)"},
        {{"-X", "OPTIONS", base + "/api/action/lt_take"}, "HTTP/1.1 204 No Content", {}},
        {{"-H", "Origin: http://evil.example", base + "/api/state?pin=4821"}, "HTTP/1.1 403 Forbidden",
         R"({"ok":false,"reason":"Pedido de outro site)"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const Curl r = curl(k.args);
        EXPECT_EQ(r.exit, 0);
        // The line end is part of the comparison, so the whole status line has to match and not
        // just its beginning.
        EXPECT_TRUE(r.out.startsWith(k.statusLine + "\r\n")) << r.out.left(200).toStdString();
        // These headers are expected on refusals as well as on the page: no answer may be cached
        // or shown inside another site's frame.
        EXPECT_TRUE(r.out.contains("Cache-Control: no-store\r\n"));
        EXPECT_TRUE(r.out.contains("Connection: close\r\n"));
        EXPECT_TRUE(r.out.contains("Content-Security-Policy: frame-ancestors 'none'\r\n"));
        EXPECT_TRUE(r.out.contains("X-Frame-Options: DENY\r\n"));
        if (!k.body.isEmpty()) {
            EXPECT_TRUE(r.out.contains("\r\n\r\n" + k.body)) << r.out.toStdString();
        }
    }

    // Another program holds the port: the status says so and nothing listens.
    QTcpServer taker;
    // With no port given the system picks a free one, and this socket keeps it until the test
    // ends, so the server's attempt to open it has to fail.
    ASSERT_TRUE(taker.listen(QHostAddress::Any));
    QSettings().setValue(QStringLiteral("control.port"), taker.serverPort());
    c->controlController().restartControl();
    f.advance(0.3);
    EXPECT_FALSE(c->control().ok());
    // Only the beginning is compared, since what follows the colon is the cause of the failure.
    EXPECT_TRUE(c->control().status().startsWith(QStringLiteral("Não abriu a porta %1: ").arg(taker.serverPort())))
        << c->control().status().toStdString();
    EXPECT_FALSE(c->controlController().controlServer()->listening());
}

// Companion's generic HTTP module sends its parameters as JSON by default.
TEST_F(Api, AJsonBodyIsReadAsTheParametersAndOneWithNoneRunsNothing)
{
    if (findProgram("curl").isEmpty())
        GTEST_SKIP() << "curl is not installed";
    std::vector<LowerThird> rundown(4);
    for (size_t i = 0; i < rundown.size(); ++i)
        rundown[i].title = QStringLiteral("Pessoa %1").arg(i + 1);
    c->lowerThirds().setRundown(rundown);
    // The second entry is selected, so a take that ignored its index would put that one on air and
    // not the third.
    c->lowerThirds().setSelection(rundown[1].id);
    const quint16 port = freeLoopbackPort();
    QSettings().setValue(QStringLiteral("control.enabled"), true);
    QSettings().setValue(QStringLiteral("control.port"), port);
    c->controlController().restartControl();
    f.advance(0.3);
    const QString take = QStringLiteral("http://127.0.0.1:%1/api/action/lt_take").arg(port);
    const QStringList json{"-H", "Content-Type: application/json", "-d"};

    EXPECT_TRUE(curl(json + QStringList{R"({"index":3})", take}).out.startsWith("HTTP/1.1 200 OK\r\n"));
    // The index counts from 1: asking for 3 puts rundown[2] on air.
    EXPECT_EQ(c->lowerThirds().onAirID(), rundown[2].id);
    // A body announced as JSON is not tried as a form, so "index=4" is refused, and a null index
    // is refused too. In neither case may the action fall back on the selected entry and run.
    for (const QString &body : {QStringLiteral("index=4"), QStringLiteral(R"({"index":null})")}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_TRUE(curl(json + QStringList{body, take}).out.startsWith("HTTP/1.1 400 Bad Request\r\n"));
        EXPECT_EQ(c->lowerThirds().onAirID(), rundown[2].id);
    }
    // A page whose DNS name was pointed at this machine.
    EXPECT_TRUE(curl({"-H", "Host: rebound.example", "-d", "index=4", take}).out.startsWith("HTTP/1.1 403 Forbidden\r\n"));
    EXPECT_EQ(c->lowerThirds().onAirID(), rundown[2].id);
}

// The state a phone polls is answered on the server's thread from the
// document last published, so a busy main thread holds up no poll.
TEST_F(Api, AStatePollIsAnsweredWhileTheMainThreadIsBusy)
{
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    const QByteArray poll = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QByteArray first;
    ASSERT_EQ(whileRunningEvents([&] { return askOnce(port, poll, &first); }), 200);
    // The revision of the state just read. Sent back as "since", it asks for the entries that
    // changed after it.
    const QString rev = QJsonDocument::fromJson(first).object().value("rev").toString();
    ASSERT_FALSE(rev.isEmpty());

    // The main thread runs no event while it waits here. A document is
    // answered only while young, so a loaded machine may need a try more.
    QByteArray body;
    // get() blocks this thread until the poll is over, so an answer cannot have come from its
    // event loop. A status of 0, a connection closed unanswered, leads to a fresh publication and
    // another try, up to three; any other status is final.
    const auto askWhileBusy = [&](const QByteArray &request) {
        int status = 0;
        for (int attempt = 0; attempt < 3 && status == 0; ++attempt) {
            c->controlController().publishState();
            status = std::async(std::launch::async, [&] { return askOnce(port, request, &body); }).get();
        }
        return status;
    };
    const int status =
        askWhileBusy("GET /api/state?since=" + rev.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(status, 200);
    const QJsonObject changed = QJsonDocument::fromJson(body).object();
    EXPECT_FALSE(changed.value("rev").toString().isEmpty());
    EXPECT_EQ(changed.value("since").toString(), rev) << "only the entries changed since the revision held";
    // The application's name does not change, so its presence would mean that the whole state was
    // sent.
    EXPECT_FALSE(changed.contains("app"));

    // With a PIN, a poll without it is refused there too.
    QSettings().setValue(QStringLiteral("control.pin"), QStringLiteral("4821"));
    // The PIN is stored first and askWhileBusy() publishes after it, while this thread again runs
    // no event.
    EXPECT_EQ(askWhileBusy(poll), 401);
}

// A client that polls seldom (a control surface's feedback, a script) is
// never answered with the document published at its previous poll: one
// older than a second waits for the next, which the main thread publishes.
TEST_F(Api, ASeldomPollReadsTheStateOfNowNotOfItsPreviousPoll)
{
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    QByteArray first;
    ASSERT_EQ(whileRunningEvents([&] {
                  return askOnce(port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", &first);
              }),
              200);
    const QJsonObject before = QJsonDocument::fromJson(first).object();
    ASSERT_EQ(before.value("page"), "gc");
    const QString rev = before.value("rev").toString();
    // Changed with nothing published, and the document left to age.
    c->controlController().setShownPage(QStringLiteral("media"));
    // Waits 50 ms past the age up to which a document may be answered, running events meanwhile.
    // The timer starts in the first pass, so the loop is entered at least once.
    for (QElapsedTimer aged; !aged.isValid() || aged.elapsed() <= ControlController::freshFor.count() + 50;) {
        if (!aged.isValid())
            aged.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // An empty "since" asks for the whole state. The second pass sends the revision held before
    // the page changed, so the change has to be in the difference even though the first pass has
    // already had a newer state.
    for (const QString &since : {QString(), rev}) {
        SCOPED_TRACE(since.toStdString());
        QByteArray body;
        ASSERT_EQ(whileRunningEvents([&] {
                      return askOnce(port, "GET /api/state?since=" + since.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                                     &body);
                  }),
                  200);
        const QJsonObject now = QJsonDocument::fromJson(body).object();
        EXPECT_EQ(now.value("page"), "media");
        EXPECT_NE(now.value("rev"), before.value("rev"));
        EXPECT_EQ(now.contains("app"), since.isEmpty()) << "with a revision held, only what changed";
    }
}

// 200 clients polling as fast as they can, each from its own address, with
// the usual desktop limit of open files: the connections a crowd of
// strangers may take leave room for the operator, let in by the action it
// ran, whose every poll is answered. Judged on answers, not on their time.
// The crowd runs on this machine's cores, not on phones of its own: a poll
// left unanswered while a busy machine starves the server (its connection
// ends at its lifetime) is asked again, as the phone's next poll would be;
// a refusal by the caps would be met again and again.
TEST_F(Api, ACrowdOfPollersFromManyAddressesLeavesTheOperatorServed)
{
    const tvx::test::DescriptorLimit limit(1024);
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    const auto [total, perAddress] = ControlServer::caps({});
    // Without this the test would prove nothing: the crowd must outnumber the connections left for
    // strangers once those kept back are taken off the total.
    ASSERT_LT(total - ControlServer::keptFor(total), 200) << "the crowd fills the strangers' share";
    const QByteArray poll = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Has to come before the crowd: running an action is what gets this address its place, and the
    // operator's polls below come from the same 127.0.0.1.
    ASSERT_EQ(whileRunningEvents([&] {
                  return askOnce(port, "POST /api/action/page?name=media HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
              }),
              200);

    tvx::test::Pollers crowd(port, 200);
    ASSERT_TRUE(whileRunningEvents([&] { return crowd.started(); }));
    std::string story;
    const int refused = whileRunningEvents([&] {
        int unanswered = 0;
        for (int i = 0; i < 40; ++i) {
            int status = 0;
            // A poll counts as unanswered only after three asks without a 200. Each failed ask
            // goes into the story with its time, which tells a starved server from a prompt
            // refusal.
            for (int ask = 0; ask < 3 && status != 200; ++ask) {
                QElapsedTimer took;
                took.start();
                status = askOnce(port, poll);
                if (status != 200)
                    story += "poll " + std::to_string(i) + " ask " + std::to_string(ask) + ": status " +
                             std::to_string(status) + " after " + std::to_string(took.elapsed()) + " ms\n";
            }
            unanswered += status == 200 ? 0 : 1;
        }
        return unanswered;
    });
    // The crowd is stopped only after the operator's polls are over, so they were made under full
    // load.
    const auto [answered, closed] = crowd.stop();
    EXPECT_EQ(refused, 0) << "of the operator's 40 polls, each asked up to 3 times:\n" << story;
    std::printf("%s", story.c_str());
    EXPECT_GT(answered, 0) << "the crowd is served too";
    std::printf("crowd: %ld answered, %ld closed unanswered\n", answered, closed);
}

// From 16 addresses, 64 connections each send a whole head and then a body
// that comes a byte every 2 s, reopened as the server closes them: a
// brand-new client is answered all the same, and, with a PIN, a new phone
// with it. A client closed unanswered asks once more, as a phone would.
TEST_F(Api, SlowBodiesFromManyAddressesLeaveRoomForANewClient)
{
    const tvx::test::DescriptorLimit limit(1024);
    // Runs first with a PIN and then without, and listen() restarts the server on a port of its
    // own for each pass.
    for (const QString &pin : {QStringLiteral("4821"), QString()}) {
        SCOPED_TRACE(pin.toStdString());
        const quint16 port = listen(pin);
        ASSERT_NE(port, 0);
        // 16 addresses with 64 connections each come to 1024 connections.
        tvx::test::SlowBodies flood(port, 16, 64);
        ASSERT_TRUE(whileRunningEvents([&] { return flood.started(); }));
        // With a PIN the new client asks for a token, as a phone does on its first visit; without
        // one it reads the state directly.
        const QByteArray ask = pin.isEmpty()
                                   ? "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                   : "POST /api/token HTTP/1.1\r\nHost: 127.0.0.1\r\nX-TVX-PIN: 4821\r\n\r\n";
        std::string story;
        const int answered = whileRunningEvents([&] {
            int got = 0;
            for (int i = 0; i < 10; ++i) {
                const QByteArray from = "127.0.5." + QByteArray::number((pin.isEmpty() ? 10 : 110) + i);
                int status = 0;
                for (int attempt = 0; attempt < 2 && status != 200; ++attempt) {
                    QElapsedTimer took;
                    took.start();
                    status = askOnce(port, ask, nullptr, from.constData());
                    if (status != 200)
                        story += from.toStdString() + ": status " + std::to_string(status) + " after "
                                 + std::to_string(took.elapsed()) + " ms\n";
                }
                got += status == 200 ? 1 : 0;
            }
            return got;
        });
        EXPECT_EQ(answered, 10) << story;
    }
}

// A nonstop spray of PIN guesses from 300 loopback addresses: the phone let
// in before gets in with its token, from a new address, all through; a new
// phone with the right PIN is told to wait; the window tells the operator.
TEST_F(Api, ASprayOfGuessesLeavesAPhoneLetInBeforeIn)
{
    const quint16 port = listen(QStringLiteral("4821"));
    ASSERT_NE(port, 0);
    // Builds a request with at most one extra header. The last line end closes the head, so it has
    // to be there with or without that header.
    const auto request = [](const QByteArray &line, const QByteArray &header = {}) {
        return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (header.isEmpty() ? "" : header + "\r\n") + "\r\n";
    };
    QByteArray body;
    // The token is earned with the right PIN before the spray begins; later, the right PIN alone
    // would no longer be enough.
    ASSERT_EQ(whileRunningEvents([&] {
                  return askOnce(port, request("POST /api/token", "X-TVX-PIN: 4821"), &body, "127.0.2.1");
              }),
              200);
    const QByteArray token = QJsonDocument::fromJson(body).object().value("token").toString().toLatin1();
    ASSERT_FALSE(token.isEmpty());

    std::atomic<bool> stop = false;
    std::atomic<int> sprayed = 0, told = 0;
    // The thread uses this function's locals by reference and has to be joined before they go. The
    // checks between here and the join are not fatal ones: a return from there would destroy a
    // joinable thread, which ends the program.
    std::thread spray([&] {
        for (int i = 0; !stop; ++i) {
            const QByteArray from = "127.0.3." + QByteArray::number(1 + i % 250);
            QByteArray refusal;
            askOnce(port, request("GET /api/state", "X-TVX-PIN: " + QByteArray::number(1000 + i % 8000)), &refusal,
                    from.constData());
            ++sprayed;
            // Counts the refusals that tell the caller to wait, the sign that guesses are being
            // held back and not merely found wrong.
            told += refusal.contains("\"wait\":") ? 1 : 0;
        }
    });
    // Until the spray has made every newcomer wait.
    const auto sprayedUntil = [&](const std::function<bool()> &done) {
        // The wait runs events, because the controller's answers to the spray depend on this
        // thread.
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Measuring earlier would let newcomers in with the right PIN, before the waiting had set in.
    sprayedUntil([&] { return told > 20; });
    const auto [known, newcomer] = whileRunningEvents([&] {
        int in = 0, waited = 0;
        for (int i = 0; i < 10; ++i) {
            const QByteArray phone = "127.0.2." + QByteArray::number(10 + i);
            in += askOnce(port, request("GET /api/state", "X-TVX-TOKEN: " + token), nullptr, phone.constData()) == 200;
            QByteArray refusal;
            const QByteArray fresh = "127.0.4." + QByteArray::number(10 + i);
            const int status = askOnce(port, request("GET /api/state", "X-TVX-PIN: 4821"), &refusal, fresh.constData());
            // The PIN sent here is right, so a 401 with a wait shows that the newcomer is held
            // back by the others' guesses and not by its own.
            waited += status == 401 && refusal.contains("\"wait\":");
        }
        return std::pair{in, waited};
    });
    // The spray goes on until the operator's notice appears, so it is stopped only after this.
    sprayedUntil([&] { return !c->control().guessNotice().isEmpty(); });
    stop = true;
    spray.join();
    EXPECT_EQ(known, 10) << "the phone with its token, from ten new addresses";
    // At least one, not ten: how many newcomers have to wait depends on timing, while the known
    // phone above has to get in each time.
    EXPECT_GT(newcomer, 0) << "a new phone still waits out the shared budget";
    const QString notice = c->control().guessNotice();
    EXPECT_TRUE(notice.contains(QRegularExpression("\\d+ tentativas nos últimos 10 minutos, de \\d+ endereços")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains("desligue o controle pelo celular ou defina um PIN mais longo"));

    // A new PIN voids the token.
    QSettings().setValue(QStringLiteral("control.pin"), QStringLiteral("73914"));
    // The token was issued under the old PIN and is refused as soon as the stored one differs,
    // without a restart. Changing the PIN thus shuts out phones let in earlier.
    EXPECT_EQ(call(*c, "/api/state", {{"_token", QString::fromLatin1(token)}}).status, 401);
}
