// The window's settings live in memory: neither a read nor a write waits on
// the file, and what was set reaches it, also just before the program quits.
#include "support/TestSupport.h"
#include "window/ViewSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tvx;

namespace {

// The file as the next start of the program reads it.
QVariant inFile(const QString &key)
{
    const QString copy = test::freshFolder(QStringLiteral("copia")) + QStringLiteral("/Tavrixel.conf");
    QFile::copy(QSettings().fileName(), copy);
    return QSettings(copy, QSettings::IniFormat).value(key);
}

TEST(ViewSettings, WhatWasSetJustBeforeQuittingIsInTheFile)
{
    test::forgetWindowSettings();
    {
        ViewSettings settings;
        settings.setPage(AppPage::church);
        settings.setShowInspector(false);
        settings.openSection(QStringLiteral("inspetor.cfg.controle"));
    }
    EXPECT_EQ(inFile(QStringLiteral("tvx.page")).toString(), QStringLiteral("church"));
    EXPECT_EQ(inFile(QStringLiteral("tvx.inspector")).toString(), QStringLiteral("false"));
    EXPECT_EQ(inFile(QStringLiteral("inspetor.cfg.controle")).toString(), QStringLiteral("true"));
    const ViewSettings next;
    EXPECT_EQ(next.page(), AppPage::church);
    EXPECT_FALSE(next.showInspector());
}

// The file stands for a disk that does not answer while the first change is
// saved; the window goes on changing pages meanwhile. Should it wait after
// all, a watchdog lets the disk answer so the test ends and says so.
TEST(ViewSettings, NeitherAReadNorAWriteWaitsForASaveUnderWay)
{
    test::forgetWindowSettings();
    ViewSettings settings;
    const QString path = QSettings().fileName();
    QFile::remove(path);
    test::BlockingFile file(path);
    settings.setPage(AppPage::church);
    ASSERT_TRUE(file.waitForReader()) << "the save reads the file first";

    std::mutex mutex;
    std::condition_variable wake;
    bool done = false, stuck = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
            stuck = true;
            file.release();
        }
    });
    settings.setPage(AppPage::audio);
    settings.setShowInspector(false);
    settings.setValue(QStringLiteral("tvx.rolagem.teste"), 40);
    const bool seen = settings.pageRaw() == QStringLiteral("audio") && !settings.showInspector()
                      && settings.value(QStringLiteral("tvx.rolagem.teste")).toInt() == 40;
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_one();
    watchdog.join();
    EXPECT_FALSE(stuck) << "the window waited for the disk";
    EXPECT_TRUE(seen);

    file.release();
    settings.save();
    EXPECT_EQ(inFile(QStringLiteral("tvx.page")).toString(), QStringLiteral("audio")) << "the later changes in one save";
    EXPECT_EQ(inFile(QStringLiteral("tvx.rolagem.teste")).toInt(), 40);
}

} // namespace
