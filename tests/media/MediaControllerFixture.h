#pragma once

// A controller for the media tests: a hand-driven media clock and scheduler,
// a private folder for its state file and pictures, remote control off.

#include "controller/AppController.h"
#include "core/MediaClock.h"
#include "core/Scheduler.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "media/MediaGraphics.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tvx::test {

class MediaControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().setValue("control.enabled", false);
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.stateFile = folder + "/estado.json";
        services.confirm = [](const QString &, const QString &) { return true; };
        c = std::make_unique<AppController>(services);
    }

    // A still picture file of its own for each name; a missing one when `made` is false.
    QString picture(const QString &name, bool made = true)
    {
        const QString path = folder + "/" + name + ".png";
        if (made) {
            QImage image(64, 36, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            image.save(path);
        }
        return path;
    }
    // Named after its file when no name is given.
    MediaItem item(const QString &path, MediaKind kind, double duration, const QString &name = {})
    {
        MediaItem i;
        i.path = path;
        i.name = name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
        i.kind = kind;
        i.duration = duration;
        return i;
    }
    void edit(const std::function<void(MediaSettings &)> &change)
    {
        MediaSettings s = c->media().settings();
        change(s);
        c->media().setSettings(s);
    }

    // Media clock and timers move together, in small steps.
    void advance(double seconds)
    {
        const int steps = int(seconds / 0.01 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock.advance(0.01);
            scheduler.advance(0.01);
        }
    }

    MediaGraphics onAir() const { return c->renderer()->snapshot().part<MediaGraphics>(); }
    const std::vector<MediaItem> &playlist() const { return c->media().settings().playlist; }

    QString folder = freshFolder(QStringLiteral("media-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    ManualClock clock{1000};
    ManualScheduler scheduler;
    std::unique_ptr<AppController> c;
};

} // namespace tvx::test
