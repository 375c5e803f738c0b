// A project opened from the file manager runs `tavrixel projeto.tavrixel`.
// The first start opens it; a later start of the same data folder hands its
// project to the program already running and ends at once with 0, as a
// second click in the file manager does, with no refusal on the screen. The
// real application runs offscreen in a home of its own, watched through its
// control server and its settings file.

#include "app/AppUnderTest.h"
#include "core/show/SavedState.h"
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

using namespace tvx;
using namespace tvx::test;

namespace {

// What the running program remembers as the project it last opened.
QString lastProject(const bench::AppHome &home)
{
    return QSettings(home.settingsPath(), QSettings::IniFormat).value(QStringLiteral("ultimoProjeto")).toString();
}

// A later start, in `folder`, naming `argument`; its exit code, or -1 when
// it was still running after two minutes (a refusal box waits for a click).
int startAgain(const bench::AppHome &home, const QString &folder, const QString &argument)
{
    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.setWorkingDirectory(folder);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(bench::AppUnderTest::program(), argument.isEmpty() ? QStringList() : QStringList{argument});
    if (!second.waitForFinished(120000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

TEST(SecondStart, HandsItsProjectToTheRunningProgram)
{
    if (qEnvironmentVariableIsEmpty("TVX_APP"))
        qputenv("TVX_APP", TVX_APP_PATH);
    const QString folder = freshFolder(QStringLiteral("projetos"));
    const QString first = writtenFile(folder, QStringLiteral("culto de domingo.tavrixel"), SavedState().encodePretty());
    writtenFile(folder, QStringLiteral("culto da noite.tavrixel"), SavedState().encodePretty());
    writtenFile(folder, QStringLiteral("anotações.tavrixel"), "isto não é um projeto");

    const bench::AppHome home(freshFolder(QStringLiteral("app")));
    bench::AppUnderTest app(home);
    ASSERT_TRUE(app.start({first})) << "the first start opens the project it names";
    EXPECT_TRUE(processEventsUntil([&] { return lastProject(home) == first; })) << lastProject(home).toStdString();

    // A relative name is the later start's own folder's.
    EXPECT_EQ(startAgain(home, folder, QStringLiteral("culto da noite.tavrixel")), 0);
    EXPECT_TRUE(processEventsUntil([&] { return lastProject(home) == folder + "/culto da noite.tavrixel"; }))
        << lastProject(home).toStdString();

    // A file that is no project is told as "Abrir projeto…" tells it.
    EXPECT_EQ(startAgain(home, folder, QStringLiteral("anotações.tavrixel")), 0);
    EXPECT_TRUE(processEventsUntil([&] {
        return QJsonDocument::fromJson(app.get(QStringLiteral("/api/state"))).object().value("error").toString() ==
               QStringLiteral("anotações.tavrixel não é um projeto válido do Tavrixel.");
    }));
    EXPECT_EQ(lastProject(home), folder + "/culto da noite.tavrixel");

    // Without a project, the running window only comes forward.
    EXPECT_EQ(startAgain(home, folder, QString()), 0);
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(app.stop()) << "the first program ends as it always does";
}
