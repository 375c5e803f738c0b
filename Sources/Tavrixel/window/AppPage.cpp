#include "window/AppPage.h"

namespace tvx {

QString rawValue(AppPage page)
{
    switch (page) {
    case AppPage::gc: return QStringLiteral("gc");
    case AppPage::football: return QStringLiteral("football");
    case AppPage::media: return QStringLiteral("media");
    case AppPage::church: return QStringLiteral("church");
    case AppPage::audio: return QStringLiteral("audio");
    case AppPage::stream: return QStringLiteral("stream");
    case AppPage::settings: return QStringLiteral("settings");
    }
    return QStringLiteral("gc");
}

std::optional<AppPage> pageFromRaw(const QString &raw)
{
    for (AppPage page : allPages)
        if (rawValue(page) == raw)
            return page;
    return std::nullopt;
}

QString title(AppPage page)
{
    switch (page) {
    case AppPage::gc: return QStringLiteral("GC · Tarjas");
    case AppPage::football: return QStringLiteral("Futebol");
    case AppPage::media: return QStringLiteral("Mídia e propaganda");
    case AppPage::church: return QStringLiteral("Igreja · Eventos");
    case AppPage::audio: return QStringLiteral("Áudio");
    case AppPage::stream: return QStringLiteral("Transmissão");
    case AppPage::settings: return QStringLiteral("Saídas e ajustes");
    }
    return {};
}

} // namespace tvx
