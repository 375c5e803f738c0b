#pragma once

// A controller on a hand-driven media clock and scheduler, with a private
// state file and remote control off.

#include "controller/AppController.h"
#include "core/MediaClock.h"
#include "core/Scheduler.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include "support/TestSupport.h"

#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tvx::test {

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().setValue("control.enabled", false);
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        stateFile = freshFolder("estado-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) + "/estado.json";
        services.stateFile = stateFile;
        services.confirm = [](const QString &, const QString &) { return true; };
        services.soundBoard = soundBoard;
        services.wallClock = wallSeconds;
        c = std::make_unique<AppController>(services);
    }

    // Moves the media clock and the main-thread timers together, in small
    // steps, so delayed work sees the clock at its due time.
    void advance(double seconds)
    {
        const int steps = int(seconds / 0.005 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock.advance(0.005);
            scheduler.advance(0.005);
        }
    }

    GraphicsState onAir() const { return c->renderer()->snapshot(); }
    double now() const { return clock.now(); }

    // A rundown of `n` items "A", "B", ... with the first selected.
    void rundownOf(int n)
    {
        std::vector<LowerThird> items;
        for (int i = 0; i < n; ++i) {
            LowerThird item;
            item.title = QString(QChar('A' + i));
            item.subtitle = "cargo " + item.title;
            items.push_back(item);
        }
        c->lowerThirds().setRundown(items);
        c->lowerThirds().setSelection(items.front().id);
    }
    QUuid idAt(int i) const { return c->lowerThirds().rundown()[size_t(i)].id; }

    QString stateFile;
    ManualClock clock{1000};
    ManualScheduler scheduler;
    SoundBoard *soundBoard = nullptr;  // set before SetUp; none: the shared one
    std::function<double()> wallSeconds;  // set before SetUp; none: the system clock
    std::unique_ptr<AppController> c;
};

} // namespace tvx::test
