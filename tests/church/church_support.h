#pragma once

// A controller with the media clock, the wall clock and the main-thread
// timers in the test's hands, Bible loads held until the test lets them
// finish, and an empty Bibles folder.

#include "church/Bible.h"
#include "church/ChurchGraphics.h"
#include "controller/AppController.h"
#include "controller/ChurchController.h"
#include "core/MediaClock.h"
#include "core/Scheduler.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace tvx::test {

// A small Bible of placeholder verses: per book code, verses per chapter.
inline std::shared_ptr<const Bible> placeholderBible(const QString &name,
                                                     const std::vector<std::pair<QString, std::vector<int>>> &shape)
{
    std::vector<Bible::Book> books;
    for (const auto &[code, chapters] : shape) {
        qsizetype k = 0;
        while (k < Bible::canonicalCount && code != QLatin1String(Bible::bookIDs()[k]))
            ++k;
        Bible::Book b{code, QString::fromUtf8(Bible::defaultNames()[k]), {}};
        for (size_t c = 0; c < chapters.size(); ++c) {
            b.chapters.emplace_back();
            for (int v = 1; v <= chapters[c]; ++v)
                b.chapters.back().push_back(QStringLiteral("%1 %2:%3 %4").arg(code).arg(c + 1).arg(v).arg(name));
        }
        books.push_back(std::move(b));
    }
    return std::make_shared<const Bible>(name, std::move(books));
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

inline QString builtInPlace()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tavrixel/biblia-almeida.json");
}

class ChurchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().setValue("control.enabled", false);
        QDir(ChurchController::biblesFolder()).removeRecursively();
        QFile::remove(builtInPlace());
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.wallClock = [this] { return wall; };
        services.stateFile =
            freshFolder("estado-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) + "/estado.json";
        services.confirm = [](const QString &, const QString &) { return true; };
        services.webPage = webPage;
        c = std::make_unique<AppController>(services);
        c->churchController().bibleLoader = [this](const QString &path, std::function<void(Bible::LoadResult)> done) {
            pendingLoads.push_back({path, std::move(done)});
        };
    }

    // Finishes the held load of index i with the file's real contents.
    void finishLoad(size_t i)
    {
        auto &[path, done] = pendingLoads.at(i);
        done(Bible::load(path));
    }

    // Waits for the Bible imports asked for to end (they read on a worker).
    void finishImports()
    {
        while (c->churchController().importingBible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // Media clock, wall clock and timers move together, in small steps.
    void advance(double seconds)
    {
        const int steps = int(seconds / 0.005 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock.advance(0.005);
            wall += 0.005;
            scheduler.advance(0.005);
        }
    }

    GraphicsState onAir() const { return c->renderer()->snapshot(); }
    ChurchGraphics church() const { return onAir().part<ChurchGraphics>(); }
    double now() const { return clock.now(); }

    ManualClock clock{1000};
    double wall = 1'797'000'000;  // 2026-12-12, seconds since 1970
    ManualScheduler scheduler;
    // The web layer's page, set by a fixture that needs the browser's before
    // SetUp; by default the controller's offline page.
    std::function<std::unique_ptr<WebPage>()> webPage;
    std::unique_ptr<AppController> c;
    std::vector<std::pair<QString, std::function<void(Bible::LoadResult)>>> pendingLoads;
};

} // namespace tvx::test
