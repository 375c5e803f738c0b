#include "devices/ScreenOutput.h"

#include "core/CallTrace.h"

#include <QGuiApplication>
#include <QScreen>

namespace tvx {

ScreenOutput::ScreenOutput() = default;

std::vector<DisplayInfo> ScreenOutput::displays()
{
    std::vector<DisplayInfo> list;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        DisplayInfo info;
        info.id = screen->name();
        info.name = screen->model().isEmpty() ? screen->name() : screen->manufacturer() + " " + screen->model();
        info.frame = screen->geometry();
        info.isMain = screen == primary;
        list.push_back(info);
    }
    return list;
}

void ScreenOutput::stop()
{
    calltrace::note(QStringLiteral("screenOutput.stop"));
    running_ = false;
}

} // namespace tvx
