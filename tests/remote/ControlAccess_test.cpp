// Who may drive the show: foreign pages refused, PIN guessing slowed per address.
#include "remote/ControlAccess.h"
#include "remote/ControlCatalog+Addresses.h"

#include <QRegularExpression>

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

    // While the attacker waits, the right PIN from another address passes at once,
    // and even the right PIN from the attacker is not looked at.
    access.pinAccepted(pin, {{"pin", "0000"}}, attacker);
    ASSERT_GT(access.waitFor(attacker), 0);
    EXPECT_TRUE(access.pinAccepted(pin, {{"_pin", pin}}, phone));
    EXPECT_FALSE(access.pinAccepted(pin, {{"pin", pin}}, attacker));
    EXPECT_LE(access.waitFor(attacker), ControlAccess::longestWait);

    // Once the wait is over the right PIN passes and the count starts again.
    now += access.waitFor(attacker);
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

TEST(ControlAccess, AddressesToTypeIntoAPhoneLeaveOutLoopbackAndLinkLocal)
{
    const QRegularExpression line(R"(^(\d{1,3}\.){3}\d{1,3}  \(.+\)$)");
    for (const QString &entry : ControlCatalog::localAddresses()) {
        EXPECT_TRUE(line.match(entry).hasMatch()) << entry.toStdString();
        EXPECT_FALSE(entry.startsWith("127.") || entry.startsWith("169.254.")) << entry.toStdString();
    }
}
