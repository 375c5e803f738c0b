/*
 * Base fixture for the football view tests. SetUp ties the controller's wall clock and sound
 * player to members, so a test sets the time through `wall` and reads requested sounds from
 * `played`. The widget helpers search by visible text and act as a user would, and the match
 * helpers read the controller's live state.
 */
#pragma once

// A controller on hand-driven clocks with two squads, stings that are only
// noted, and ways to reach the desk's controls by what they show.

#include "graphics/ltops_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTimeZone>
#include <QWidget>

namespace tvx::test {

class DeskFixture : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        c->wallClock = [this] { return wall; };
        c->footballController().playSound = [this](const QString &path, double) -> std::optional<QString> {
            // Noted before the failure check, so a path containing "quebrada" is listed in
            // `played` and also returns an error text; nullopt means it played.
            played << path;
            if (path.contains("quebrada"))
                return QStringLiteral("Não consegui tocar ") + path;
            return std::nullopt;
        };
    }

    // `n` players numbered 1..n named prefix+number, the first eleven starting.
    void squads(int n = 14)
    {
        // Both teams are rebuilt on a copy and handed over in one setMatch.
        Match m = c->football().match();
        m.home.name = "Azul";
        m.away.name = "Verde";
        for (Side side : {Side::home, Side::away}) {
            m.team(side).players.clear();
            for (int i = 1; i <= n; ++i) {
                Player p;
                p.number = i;
                p.name = (side == Side::home ? "Casa" : "Fora") + QString::number(i);
                p.starter = i <= 11;
                m.team(side).players.push_back(p);
            }
        }
        c->football().setMatch(m);
    }
    const Player &player(Side side, int number) const
    {
        for (const Player &p : c->football().match().team(side).players)
            if (p.number == number)
                return p;
        // A reference cannot stand for "none", so a missing number ends the test with an
        // exception.
        throw std::runtime_error("no such player");
    }
    const Match &match() const { return c->football().match(); }

    // The first button under `root` showing exactly `text`.
    template <class B = QAbstractButton>
    static B *button(QWidget *root, const QString &text)
    {
        for (B *b : root->findChildren<B *>())
            if (b->text() == text)
                return b;
        // The failure is not fatal, so callers must cope with the null that follows.
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    static void click(QWidget *root, const QString &text)
    {
        if (QAbstractButton *b = button(root, text))
            b->click();
    }
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        // Setting the index in code does not emit activated, so it is sent here as a user's choice
        // would.
        emit box->activated(i);
    }
    static void chooseData(QComboBox *box, const QVariant &data)
    {
        const int i = box->findData(data);
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    QDateTime wall = QDateTime(QDate(2026, 5, 10), QTime(16, 0), QTimeZone::utc());
    QStringList played;
};

} // namespace tvx::test
