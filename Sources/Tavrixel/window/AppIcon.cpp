/*
 * Gathers the icon's sizes from the share/ folder and sets the result for the whole application,
 * along with the desktop entry's name.
 */
#include "window/AppIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace tvx::appicon {

QIcon load(const QString &shareFolder)
{
    QIcon icon;
    const QString hicolor = shareFolder + QStringLiteral("/icons/hicolor/");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString png = hicolor + QStringLiteral("%1x%1/apps/tavrixel.png").arg(size);
        // Missing sizes are skipped, so with no file at all the icon stays null and install() sets
        // none.
        if (QFileInfo::exists(png))
            icon.addFile(png, QSize(size, size));
    }
    return icon;
}

QString shareFolder()
{
    // Resolves the ".." in the text alone, whether or not the folder exists: /opt/app/bin gives
    // /opt/app/share.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
}

void install()
{
    QGuiApplication::setDesktopFileName(desktopId);
    const QIcon icon = load(shareFolder());
    if (!icon.isNull())
        QGuiApplication::setWindowIcon(icon);
}

} // namespace tvx::appicon
