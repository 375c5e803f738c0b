// Who may drive the show: foreign pages and names refused, PIN guessing
// slowed per address and across all of them, tokens of the phones let in.
#include "remote/ControlAccess.h"
#include "remote/ControlCatalog+Addresses.h"

#include <QFile>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <cmath>

#include <gtest/gtest.h>

using namespace tvx;

TEST(ControlAccess, OnlyThisServersOwnPagesAndClientsWithoutAnOriginPass)
{
    struct Case {
        QString origin, host;
        bool foreign;
    };
    const std::vector<Case> cases{
        {"", "192.168.0.10:8765", false},                     // Companion, curl
        {"", "", false},
        {"http://192.168.0.10:8765", "192.168.0.10:8765", false},  // the served panel
        {"http://Tavrixel.local:8765", "tavrixel.local:8765", false},
        {"http://127.0.0.1", "127.0.0.1:80", false},
        {"http://evil.example", "192.168.0.10:8765", true},
        {"http://192.168.0.10:8080", "192.168.0.10:8765", true},
        {"https://192.168.0.10:8765", "192.168.0.10:8765", true},
        {"null", "192.168.0.10:8765", true},
        {"http://192.168.0.10:8765", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ControlAccess::foreignOrigin(c.origin, c.host), c.foreign)
            << c.origin.toStdString() << " to " << c.host.toStdString();
}

TEST(ControlAccess, PinsCompareWhole)
{
    EXPECT_TRUE(ControlAccess::samePin("0420", "0420"));
    for (const char *guess : {"", "042", "04200", "0421", "1420", "0420 ", "٠٤٢٠"})
        EXPECT_FALSE(ControlAccess::samePin(QString::fromUtf8(guess), "0420")) << guess;
}

TEST(ControlAccess, GuessingEveryPinTakesMoreThanADayWhileOthersAreNotSlowed)
{
    double now = 1000;
    ControlAccess access([&] { return now; });
    const QString pin = "4821";
    const QString attacker = "192.168.0.66";
    const QString phone = "192.168.0.20";
    ASSERT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, phone));  // the operator's, before it all

    // The attacker guesses as fast as it is let through.
    double started = now;
    int wrong = 0;
    for (int guess = 0; guess < 10'000; ++guess) {
        now += access.waitFor(attacker);
        const QString text = QString::asprintf("%04d", guess == 4821 ? 9999 : guess);
        if (!access.pinAccepted(pin, {{"pin", text}}, attacker))
            ++wrong;
    }
    EXPECT_EQ(wrong, 10'000);
    EXPECT_GT(now - started, 24 * 3600.0);

    // While the attacker waits, the right PIN from an address let in before
    // passes at once, and even the right PIN from the attacker is not looked at.
    access.pinAccepted(pin, {{"pin", "0000"}}, attacker);
    ASSERT_GT(access.waitFor(attacker), 0);
    EXPECT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, phone));
    EXPECT_FALSE(access.pinAccepted(pin, {{"pin", pin}}, attacker));
    EXPECT_LE(access.waitFor(attacker), ControlAccess::longestWait);

    // Once the wait is over the right PIN passes and the count starts again.
    now += access.waitFor(attacker) + 24 * 3600;
    EXPECT_TRUE(access.pinAccepted(pin, {{"_pin", "bad"}, {"pin", pin}}, attacker));
    for (int i = 0; i < ControlAccess::freeGuesses - 1; ++i)
        EXPECT_FALSE(access.pinAccepted(pin, {{"pin", QString::number(i)}}, attacker));
    EXPECT_EQ(access.waitFor(attacker), 0) << "a few typing mistakes cost nothing";
}

// The phone's page polls every 300 ms whatever PIN it holds: with none yet,
// or a refused one, that is no guessing, and the right PIN typed a few
// seconds later passes at once.
TEST(ControlAccess, APagePollingWithoutANewGuessIsNotLockedOut)
{
    double now = 1000;
    ControlAccess access([&] { return now; });
    const QString pin = "4821";
    const QString phone = "192.168.0.20";
    for (const QHash<QString, QString> &polled :
         {QHash<QString, QString>{}, {{"_pin", ""}}, {{"_pin", "1111"}}, {{"_pin", "1111"}, {"pin", ""}}}) {
        for (int i = 0; i < 20; ++i, now += 0.3)
            EXPECT_FALSE(access.pinAccepted(pin, polled, phone));
    }
    EXPECT_EQ(access.waitFor(phone), 0);
    EXPECT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, phone));

    // New guesses still count, even between repeats of an old one.
    for (int i = 0; i < ControlAccess::freeGuesses; ++i) {
        access.pinAccepted(pin, {{"_pin", QString::number(i)}}, phone);
        access.pinAccepted(pin, {{"_pin", QString::number(i)}}, phone);
    }
    EXPECT_GT(access.waitFor(phone), 0);
}

// The attack of one host with many addresses: every loopback address, or
// every address of one IPv6 /64.
TEST(ControlAccess, GuessingFromManyAddressesTakesDaysAndTellsTheWait)
{
    const QString pin = "4821";
    const std::vector<std::pair<const char *, std::function<QString(int)>>> attackers{
        {"IPv4", [](int i) { return QStringLiteral("127.%1.%2.%3").arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256); }},
        {"IPv6", [](int i) { return QStringLiteral("2001:db8:0:1::%1").arg(i, 0, 16); }},
    };
    for (const auto &[what, address] : attackers) {
        SCOPED_TRACE(what);
        double now = 1000;
        ControlAccess access([&] { return now; });
        const QString operatorPhone = "192.168.0.20";
        ASSERT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, operatorPhone));
        const double started = now;
        for (int looked = 0; looked < 10'000; ++looked) {
            const QString from = address(looked);
            now += access.waitFor(from);
            const QByteArray refusal = access.pinRefusal(from);
            EXPECT_FALSE(refusal.contains("\"wait\"")) << refusal.toStdString();
            access.pinAccepted(pin, {{"pin", QString::asprintf("%04d", looked % 4821)}}, from);
            if (looked != 300)
                continue;
            // Mid-attack: an address never seen waits too (of the same /64, or
            // any), even with the right PIN, and is told for how long; the
            // operator's phone, let in before, is not slowed.
            const QString fresh = address(looked + 1);
            const double wait = access.waitFor(fresh);
            ASSERT_GT(wait, 0);
            const QString seconds = QString::number(qint64(std::ceil(wait)));
            EXPECT_EQ(QJsonDocument::fromJson(access.pinRefusal(fresh)).object(),
                      (QJsonObject{{"ok", false},
                                   {"pin", true},
                                   {"wait", seconds.toInt()},
                                   {"reason", "Muitas tentativas de PIN: aguarde " + seconds + " s."}}));
            EXPECT_FALSE(access.pinAccepted(pin, {{"_pin", pin}}, fresh));
            EXPECT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, operatorPhone));
            EXPECT_EQ(QJsonDocument::fromJson(access.pinRefusal(operatorPhone)).object(),
                      (QJsonObject{{"ok", false},
                                   {"pin", true},
                                   {"reason", "PIN ausente ou incorreto: envie-o no cabeçalho X-TVX-PIN ou no "
                                              "parâmetro pin."}}));
        }
        EXPECT_GT(now - started, 24 * 3600.0);
        // Once the attack stops, anyone gets in after the longest wait.
        now += ControlAccess::longestWait;
        EXPECT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, "192.168.0.22"));
    }
}

TEST(ControlAccess, OnlyThisMachinesNamesAndAddressesAreServed)
{
    const QString name = QHostInfo::localHostName();
    struct Case {
        QString host;
        bool own;
    };
    std::vector<Case> cases{
        {"", true},
        {"127.0.0.1:8765", true},
        {"127.0.0.2", true},
        {"[::1]:8765", true},
        {"LOCALHOST:8765", true},
        {"localhost.", true},
        {"panel.localhost", true},
        {name + ":8765", true},
        {name.toUpper() + ".local", true},
        {"rebound.example:8765", false},
        {"127.0.0.1.rebound.example", false},
        {"user@127.0.0.1", false},
        {"127.0.0.1/x", false},
        {"203.0.113.9:8765", false},
        {"[2001:db8::9]", false},
        {":8765", false},
    };
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        if (address.scopeId().isEmpty())
            cases.push_back({address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? u'[' + address.toString() + QStringLiteral("]:8765")
                                 : address.toString(),
                             true});
    for (const Case &c : cases)
        EXPECT_EQ(ControlAccess::ownHost(c.host), c.own) << c.host.toStdString();
}

TEST(ControlAccess, PagesOfOtherSitesAreRefusedBeforeAnyRoute)
{
    struct Case {
        const char *what;
        ControlRequest request;
        int status;
    };
    const auto request = [](QString method, QString path, QString site, QString mode, QString referer = {}) {
        ControlRequest r;
        r.method = method;
        r.path = path;
        r.host = QStringLiteral("localhost:8765");
        r.fetchSite = site;
        r.fetchMode = mode;
        r.referer = referer;
        return r;
    };
    auto foreignName = request("GET", "/", "", "");
    foreignName.host = "rebound.example:8765";
    auto foreignOrigin = request("GET", "/api/state", "", "");
    foreignOrigin.origin = "http://evil.example";
    const std::vector<Case> cases{
        {"the panel's own fetch", request("GET", "/api/action/lt_take", "same-origin", "cors"), 0},
        {"the panel's save", request("POST", "/api/panels", "same-origin", "cors", "http://localhost:8765/"), 0},
        {"an address typed into the browser", request("GET", "/api/action/lt_take", "none", "navigate"), 0},
        {"Companion, curl", request("GET", "/api/action/lt_take", "", ""), 0},
        {"a link to the panel from elsewhere", request("GET", "/", "cross-site", "navigate"), 0},
        {"an image on another site", request("GET", "/api/action/rec_toggle", "cross-site", "no-cors"), 403},
        {"a page of a sibling name", request("GET", "//api//action/cut", "same-site", "cors"), 403},
        {"a no-cors fetch on the panel's origin", request("GET", "/api/action/cut", "same-origin", "no-cors"), 403},
        {"a read from another site", request("GET", "/api/state", "cross-site", "cors"), 403},
        {"a form posted from another site", request("POST", "/api/panels", "cross-site", "navigate"), 403},
        {"an image on another site, over the network", request("GET", "/api/action/cut", "", "", "http://evil.example/x"),
         403},
        {"a save from another port", request("POST", "/api/panels", "", "", "http://localhost:8080/"), 403},
        {"a page on a rebound name", foreignName, 403},
        {"a foreign Origin", foreignOrigin, 403},
    };
    for (const Case &c : cases) {
        const ControlAccess::Refusal refusal = ControlAccess::screen(c.request);
        EXPECT_EQ(refusal.status, c.status) << c.what;
        EXPECT_EQ(refusal.reason.isEmpty(), c.status == 0) << c.what;
    }
}

TEST(ControlAccess, AddressesToTypeIntoAPhoneLeaveOutLoopbackAndLinkLocal)
{
    const QRegularExpression line(R"(^(\d{1,3}\.){3}\d{1,3}  \(.+\)$)");
    for (const QString &entry : ControlCatalog::localAddresses()) {
        EXPECT_TRUE(line.match(entry).hasMatch()) << entry.toStdString();
        EXPECT_FALSE(entry.startsWith("127.") || entry.startsWith("169.254.")) << entry.toStdString();
    }
}

// A spray of guesses from 3,000 addresses, nonstop: the owner's phone, let in
// once before, gets in with its token from any address all through; a new
// phone with the right PIN still waits out the shared budget, and is told so.
TEST(ControlAccess, APhoneLetInOnceKeepsGettingInWhileASprayGoesOn)
{
    const QString pin = "4821";
    double now = 1000;
    ControlAccess access([&] { return now; });
    ASSERT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, "192.168.0.20"));
    const QByteArray token = access.tokenFor(pin);
    const double started = now;
    int sprayed = 0, phoneIn = 0, phoneTried = 0, newcomerWaited = 0;
    for (; now - started < 191; now += 0.05, ++sprayed) {
        const QString from = QStringLiteral("10.7.%1.%2").arg(sprayed % 3000 / 256).arg(sprayed % 3000 % 256);
        EXPECT_FALSE(access.pinAccepted(pin, {{"_pin", QString::asprintf("%04d", sprayed % 4821)}}, from));
        if (sprayed % 100 != 50)
            continue;
        // From a new address each time, as a phone moving between networks.
        const QString phone = QStringLiteral("172.20.%1.%2").arg(phoneTried / 256).arg(phoneTried % 256);
        ++phoneTried;
        phoneIn += access.pinAccepted(pin, {{"_token", QString::fromLatin1(token)}}, phone) ? 1 : 0;
        const QString newcomer = QStringLiteral("172.21.%1.%2").arg(phoneTried / 256).arg(phoneTried % 256);
        if (!access.pinAccepted(pin, {{"_pin", pin}}, newcomer)) {
            ++newcomerWaited;
            EXPECT_TRUE(access.pinRefusal(newcomer).contains("\"wait\":")) << "told how long";
        }
    }
    EXPECT_EQ(phoneIn, phoneTried);
    EXPECT_GT(newcomerWaited, phoneTried / 2) << "the shared budget still holds newcomers";
    // What the window tells: every PIN refused, even without a look (the
    // newcomers' right one among them).
    EXPECT_EQ(access.guessing(), (ControlAccess::Guessing{sprayed + newcomerWaited, 3000 + newcomerWaited}));
    now += ControlAccess::guessSpan;
    EXPECT_EQ(access.guessing(), (ControlAccess::Guessing{0, 0}));
}

TEST(ControlAccess, TokensAreRandomBoundToThePinAndKeptPrivate)
{
    QTemporaryDir folder;
    const QString keyFile = folder.path() + "/chave";
    double now = 1000;
    ControlAccess access([&] { return now; }, keyFile);
    const QString phone = "192.168.0.20";
    const QByteArray token = access.tokenFor("4821");
    const QByteArray other = access.tokenFor("4821");
    EXPECT_NE(token, other);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{64}$").match(QString::fromLatin1(token)).hasMatch()) << token.toStdString();
    const auto accepted = [&](ControlAccess &a, const QString &pin, const QByteArray &given) {
        return a.pinAccepted(pin, {{"_token", QString::fromLatin1(given)}}, phone);
    };
    EXPECT_TRUE(accepted(access, "4821", token));
    EXPECT_TRUE(accepted(access, "4821", other));

    // Garbled, cut, or made by another key: refused, and no guess counted.
    QByteArray flipped = token;
    flipped[40] = flipped[40] == 'A' ? 'B' : 'A';
    ControlAccess elsewhere;
    for (const QByteArray &bad : {flipped, token.left(63), token + "A", QByteArray("%%%"), elsewhere.tokenFor("4821")})
        for (int i = 0; i < 30; ++i)
            EXPECT_FALSE(accepted(access, "4821", bad)) << bad.toStdString();
    EXPECT_EQ(access.waitFor(phone), 0);
    EXPECT_EQ(access.guessing().guesses, 0);

    // Kept 0600, so a restart keeps the phones in.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile(keyFile).permissions() & (others | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
              QFile::ReadOwner | QFile::WriteOwner);
    ControlAccess restarted([&] { return now; }, keyFile);
    EXPECT_TRUE(accepted(restarted, "4821", token));

    // A new PIN voids every token, and so does going back to the old one.
    EXPECT_FALSE(accepted(restarted, "1234", token));
    EXPECT_TRUE(accepted(restarted, "1234", restarted.tokenFor("1234")));
    EXPECT_FALSE(accepted(restarted, "4821", token));
    EXPECT_FALSE(accepted(restarted, "4821", other));
}

// The connections a crowd of strangers cannot take are kept for the
// addresses let in lately: by the PIN, or by an action that ran.
TEST(ControlAccess, KnownAddressesAreThoseLetInLately)
{
    double now = 1000;
    ControlAccess access([&] { return now; });
    EXPECT_FALSE(access.pinAccepted("4821", {{"_pin", "1111"}}, "192.168.0.20"));
    EXPECT_FALSE(access.known("192.168.0.20"));
    EXPECT_TRUE(access.pinAccepted("4821", {{"_pin", "4821"}}, "192.168.0.20"));
    access.welcome("2001:db8:0:1::5");
    for (const char *peer : {"192.168.0.20", "::ffff:192.168.0.20", "2001:db8:0:1::5", "2001:db8:0:1::77"})
        EXPECT_TRUE(access.known(peer)) << peer;
    for (const char *peer : {"192.168.0.21", "2001:db8:0:2::5"})
        EXPECT_FALSE(access.known(peer)) << peer;
    now += ControlAccess::knownFor + 1;
    EXPECT_FALSE(access.known("192.168.0.20"));
    EXPECT_FALSE(access.known("2001:db8:0:1::5"));
}
