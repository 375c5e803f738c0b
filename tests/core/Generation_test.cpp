/*
 * Delayed actions run only while the ticket they were scheduled with is still current. The fixture
 * tests queue named actions on a scheduler whose clock is moved by hand, void or destroy the
 * generation behind the tickets, then advance the time and compare the names that ran. The last
 * test uses the Qt scheduler instead and waits in real time.
 */
#include <gtest/gtest.h>

#include "core/Generation.h"
#include "core/Scheduler.h"

#include <QObject>
#include <QTest>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

using namespace tvx;

namespace {

struct GenerationTest : ::testing::Test {
    ManualScheduler scheduler;
    QObject owner;
    std::vector<std::string> ran;

    void schedule(double seconds, const Ticket &ticket, const std::string &name)
    {
        // The name is captured by copy, because the action runs after this call has returned.
        scheduler.after(seconds, &owner, ticket, [this, name] { ran.push_back(name); });
    }
};

} // namespace

TEST_F(GenerationTest, ActionScheduledBeforeAVoidDoesNotRunOneAfterDoes)
{
    Generation group;
    schedule(1, group.ticket(), "before");
    schedule(1, group.renew(), "renewed"); // voids "before"
    group.voidAll();
    schedule(1, group.ticket(), "after");
    // All three actions were due at 1, so a missing name was voided, not merely late.
    scheduler.advance(2);
    EXPECT_EQ(ran, std::vector<std::string>{"after"});
    // renew() counts once and voidAll() once more, which gives 2.
    EXPECT_EQ(group.count(), 2u);
    EXPECT_EQ(scheduler.pending(), 0) << "voided actions are dropped, not kept";
}

TEST_F(GenerationTest, VoidingOneGroupLeavesAnotherAlone)
{
    Generation lower;
    Generation verse;
    schedule(1, lower.ticket(), "lower");
    schedule(1, verse.ticket(), "verse");
    lower.voidAll();
    scheduler.advance(1);
    EXPECT_EQ(ran, std::vector<std::string>{"verse"});
    EXPECT_EQ(verse.count(), 0u);
}

TEST_F(GenerationTest, ATicketOutlivingItsGenerationIsVoid)
{
    auto group = std::make_unique<Generation>();
    const Ticket ticket = group->ticket();
    schedule(1, ticket, "orphan");
    EXPECT_TRUE(ticket.current());
    group.reset();
    EXPECT_FALSE(ticket.current());
    scheduler.advance(1);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(Ticket().current()) << "a ticket from no generation is never current";
}

// A delay beyond a timer's range (a countdown moved 50 days ahead: 2^32 ms
// and a little more) waits as long as a timer can, instead of wrapping round
// to a moment from now.
TEST(QtSchedulerTest, AVeryLongDelayDoesNotRunSoon)
{
    QObject owner;
    std::vector<std::string> ran;
    QtScheduler scheduler;
    // This is 4294967297 ms, or 2^32 + 1: cut to 32 bits it would be 1 ms, and "far" would run
    // before "later".
    scheduler.after(4294967.297, &owner, [&] { ran.push_back("far"); });
    scheduler.after(std::nan(""), &owner, [&] { ran.push_back("nan"); });
    scheduler.after(0.05, &owner, [&] { ran.push_back("later"); });
    // Waits for two names only, as the third isn't due during the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"nan", "later"}));
}
