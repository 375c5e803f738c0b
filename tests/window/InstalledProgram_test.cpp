// The program as `cmake --install` lays it out in a prefix of the test's own:
// every file in place, the menu entry, the project type and the AppStream
// entry taken by the desktop's own validators, and the program started from
// there finds its icon beside itself (its window carries it on the X server),
// with no icon theme to fall back on.

#include "media/engine/MediaFiles.h"
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <csignal>

using namespace tvx::test;

namespace {

const QString appId = QStringLiteral("br.com.tavrixel.Tavrixel");

struct Ran {
    int code = -1;
    QString output;
};

Ran run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Ran ran;
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        ran.code = p.exitCode();
    }
    ran.output = QString::fromUtf8(p.readAll());
    return ran;
}

// The build, installed once for the whole program.
const QString &installed()
{
    static const QString prefix = [] {
        const QString folder = freshFolder(QStringLiteral("prefixo"));
        const Ran ran = run(QStringLiteral(TVX_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(TVX_BUILD_DIR), QStringLiteral("--prefix"), folder});
        EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
        return folder;
    }();
    return prefix;
}

// The Debian package that holds `file`, empty when none does.
QString packageOf(const QString &file)
{
    const Ran owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), file});
    return owner.code == 0 ? owner.output.section(':', 0, 0).trimmed() : QString();
}

// The file of the image plugin that reads `format`; empty when Qt reads it
// itself.
QString imagePluginFor(const QString &format)
{
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    for (const QString &file : plugins.entryList({QStringLiteral("*.so")}, QDir::Files)) {
        const QJsonArray keys =
            QPluginLoader(plugins.filePath(file)).metaData().value("MetaData").toObject().value("Keys").toArray();
        if (keys.contains(format))
            return plugins.filePath(file);
    }
    return QString();
}

// The package's Depends as CPack writes it: "name (version)" entries.
QStringList packageDepends()
{
    QFile config(QStringLiteral(TVX_BUILD_DIR) + QStringLiteral("/CPackConfig.cmake"));
    if (!config.open(QIODevice::ReadOnly))
        return {};
    const auto found = QRegularExpression(QStringLiteral(R"re(set\(CPACK_DEBIAN_PACKAGE_DEPENDS "([^"]*)"\))re"))
                           .match(QString::fromUtf8(config.readAll()));
    QStringList names;
    for (const QString &entry : found.captured(1).split(',', Qt::SkipEmptyParts))
        names << entry.trimmed().section(' ', 0, 0);
    return names;
}

} // namespace

// Every image type the file panels offer is one this Qt reads, and the
// package depends on the package of its reader (Qt's own formats come with
// the Qt GUI library the program links).
TEST(InstalledProgram, ThePackageCarriesTheReaderOfEveryImageTypeItOffers)
{
    if (findProgram(QStringLiteral("dpkg")).isEmpty())
        GTEST_SKIP() << "needs dpkg";
    const QStringList depends = packageDepends();
    ASSERT_FALSE(depends.isEmpty());
    const QString linked = packageOf(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Gui.so.6"));
    ASSERT_FALSE(linked.isEmpty());
    const QStringList offered = tvx::MediaFiles::imagePatterns();
    for (const QString &pattern : {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.svg")})
        EXPECT_TRUE(offered.contains(pattern)) << pattern.toStdString();
    for (const QString &pattern : offered) {
        const QString format = pattern.mid(2);
        SCOPED_TRACE(format.toStdString());
        EXPECT_TRUE(QImageReader::supportedImageFormats().contains(format.toLatin1()));
        const QString plugin = imagePluginFor(format);
        const QString package = plugin.isEmpty() ? linked : packageOf(plugin);
        EXPECT_TRUE(package == linked || depends.contains(package)) << package.toStdString();
    }
}

TEST(InstalledProgram, PutsEveryFileInPlace)
{
    const QString prefix = installed();
    for (const QString &file :
         {QStringLiteral("bin/tavrixel"), "share/applications/" + appId + ".desktop",
          "share/metainfo/" + appId + ".metainfo.xml", QStringLiteral("share/mime/packages/tavrixel.xml"),
          QStringLiteral("share/icons/hicolor/scalable/apps/tavrixel.svg"), QStringLiteral("share/man/man1/tavrixel.1.gz"),
          QStringLiteral("share/doc/tavrixel/copyright"), QStringLiteral("share/doc/tavrixel/changelog.gz")})
        EXPECT_TRUE(QFileInfo::exists(prefix + "/" + file)) << file.toStdString();
    EXPECT_TRUE(QFileInfo(prefix + "/bin/tavrixel").isExecutable());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage png(prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/tavrixel.png").arg(size));
        EXPECT_EQ(png.size(), QSize(size, size)) << "the hicolor picture of " << size;
    }
}

TEST(InstalledProgram, TheDesktopsValidatorsTakeItsEntries)
{
    const QString prefix = installed();
    const QString validate = findProgram(QStringLiteral("desktop-file-validate"));
    const QString appstream = findProgram(QStringLiteral("appstreamcli"));
    const QString mimeDatabase = findProgram(QStringLiteral("update-mime-database"));
    if (validate.isEmpty() || appstream.isEmpty() || mimeDatabase.isEmpty())
        GTEST_SKIP() << "needs desktop-file-validate, appstreamcli and update-mime-database";

    const Ran entry = run(validate, {prefix + "/share/applications/" + appId + ".desktop"});
    EXPECT_EQ(entry.code, 0) << entry.output.toStdString();
    EXPECT_EQ(entry.output, QString()) << "not even a hint";
    const Ran metainfo = run(appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                         prefix + "/share/metainfo/" + appId + ".metainfo.xml"});
    EXPECT_EQ(metainfo.code, 0) << metainfo.output.toStdString();

    // The project type, read by the shared MIME database, is the one the
    // menu entry opens.
    const Ran mime = run(mimeDatabase, {prefix + "/share/mime"});
    EXPECT_EQ(mime.code, 0) << mime.output.toStdString();
    QFile globs(prefix + "/share/mime/globs2");
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(globs.readAll().contains(":application/x-tavrixel:*.tavrixel"));
    QFile desktop(prefix + "/share/applications/" + appId + ".desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains("\nMimeType=application/x-tavrixel;\n"));
}

// Its window on the X server of the test carries an icon: the program found
// the pictures in the prefix, the only place they are. Its title is found by
// name under a locale that is not UTF-8.
TEST(InstalledProgram, FindsItsIconBesideItself)
{
    const QString xdotool = findProgram(QStringLiteral("xdotool"));
    const QString xprop = findProgram(QStringLiteral("xprop"));
    if (xdotool.isEmpty() || xprop.isEmpty() || qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs xdotool, xprop and an X display";
    const QString prefix = installed();

    QString home;
    QProcessEnvironment env = programHome(&home);
    // No icon theme or data folder but the empty one.
    QDir().mkpath(home + "/nada");
    env.insert(QStringLiteral("XDG_DATA_DIRS"), home + "/nada");
    QDir().mkpath(home + "/config/Tavrixel");
    writtenFile(home + "/config/Tavrixel", QStringLiteral("Tavrixel.conf"), "[General]\ncontrol.enabled=false\n");
    // A locale whose character set is not UTF-8, whoever runs the suite: a
    // LANG naming a locale no system has leaves the C one, as a session with
    // none set does. The title still reaches the window lists that read
    // WM_NAME whole, as xdotool below does.
    for (const QString &name : env.keys())
        if (name == QLatin1String("LANG") || name.startsWith(QLatin1String("LC_")))
            env.remove(name);
    env.insert(QStringLiteral("LANG"), QStringLiteral("pt_XX.UTF-8"));

    QProcess tavrixel;
    tavrixel.setProcessEnvironment(env);
    tavrixel.setProcessChannelMode(QProcess::ForwardedChannels);
    tavrixel.start(prefix + "/bin/tavrixel", {});
    ASSERT_TRUE(tavrixel.waitForStarted());
    const auto cleanup = qScopeGuard([&tavrixel] {
        ::kill(pid_t(tavrixel.processId()), SIGTERM);
        if (!tavrixel.waitForFinished(120000)) {
            tavrixel.kill();
            tavrixel.waitForFinished();
        }
    });

    // A window that goes while xdotool walks the tree makes it print an X
    // error among the ids, so only lines that are ids are asked for the icon.
    QString icon;
    QString last;
    QString window;
    QElapsedTimer waited;
    waited.start();
    while (icon.isEmpty() && tavrixel.state() == QProcess::Running && waited.elapsed() < 120000) {
        const QString windows = run(xdotool, {QStringLiteral("search"), QStringLiteral("--name"),
                                              QStringLiteral("^Tavrixel — ")}).output;
        for (const QString &line : windows.split('\n')) {
            bool isId = false;
            line.trimmed().toULong(&isId);
            if (!isId)
                continue;
            last = run(xprop, {QStringLiteral("-len"), QStringLiteral("4000000"), QStringLiteral("-id"),
                               line.trimmed(), QStringLiteral("_NET_WM_ICON")}).output;
            if (last.contains(QStringLiteral("_NET_WM_ICON(CARDINAL)"))) {
                icon = last;
                window = line.trimmed();
                break;
            }
        }
        if (icon.isEmpty())
            QThread::msleep(200);
    }
    EXPECT_TRUE(icon.contains(QStringLiteral("_NET_WM_ICON(CARDINAL)"))) << last.left(200).toStdString();
    // A dock groups the window under the menu entry that names its class.
    const QString windowClass = run(xprop, {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")}).output;
    QFile desktop(prefix + "/share/applications/" + appId + ".desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entryClass = QRegularExpression(QStringLiteral("\nStartupWMClass=([^\n]*)\n"))
                                   .match(QString::fromUtf8(desktop.readAll()))
                                   .captured(1);
    EXPECT_FALSE(entryClass.isEmpty());
    EXPECT_TRUE(windowClass.trimmed().endsWith(QStringLiteral(", \"%1\"").arg(entryClass)))
        << windowClass.toStdString() << " against " << entryClass.toStdString();
    // Every size, up to the largest.
    EXPECT_TRUE(icon.contains(QStringLiteral("Icon (16 x 16)")) && icon.contains(QStringLiteral("Icon (512 x 512)")))
        << icon.left(200).toStdString();
}
