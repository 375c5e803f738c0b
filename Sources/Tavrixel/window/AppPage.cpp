/*
 * Maps each page to its stored name, title, symbol and colour through one switch per property, and
 * maps a stored name back to its page. The functions keep no state. A new page needs a case in
 * each switch and an entry in allPages, since the way back from a name goes through that array.
 */
#include "window/AppPage.h"

namespace tvx {

// These names are stored and also compared with editPage() in EditMenu, so changing one makes
// pageFromRaw() refuse values saved earlier.
QString rawValue(AppPage page)
{
    // Without a default label, compilers can warn when an enumerator has no case.
    switch (page) {
    case AppPage::gc: return QStringLiteral("gc");
    case AppPage::football: return QStringLiteral("football");
    case AppPage::media: return QStringLiteral("media");
    case AppPage::church: return QStringLiteral("church");
    case AppPage::audio: return QStringLiteral("audio");
    case AppPage::stream: return QStringLiteral("stream");
    case AppPage::settings: return QStringLiteral("settings");
    }
    // Reached just for a value outside the enumeration, which then counts as the first page.
    return QStringLiteral("gc");
}

std::optional<AppPage> pageFromRaw(const QString &raw)
{
    // Searches by calling rawValue() on each page, so both directions share one table and can't
    // drift apart.
    for (AppPage page : allPages)
        if (rawValue(page) == raw)
            return page;
    // Empty, unknown or differently cased text, such as "GC", yields no page; the caller decides
    // what happens then.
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

QString icon(AppPage page)
{
    switch (page) {
    case AppPage::gc: return QStringLiteral("rectangle.bottomthird.inset.filled");
    case AppPage::football: return QStringLiteral("soccerball");
    case AppPage::media: return QStringLiteral("play.rectangle");
    case AppPage::church: return QStringLiteral("book.closed");
    case AppPage::audio: return QStringLiteral("slider.vertical.3");
    case AppPage::stream: return QStringLiteral("dot.radiowaves.left.and.right");
    case AppPage::settings: return QStringLiteral("slider.horizontal.3");
    }
    return {};
}

QColor tint(AppPage page)
{
    switch (page) {
    case AppPage::gc: return QColor::fromRgbF(0.36f, 0.55f, 0.94f);
    case AppPage::football: return QColor::fromRgbF(0.31f, 0.72f, 0.48f);
    case AppPage::media: return QColor::fromRgbF(0.63f, 0.49f, 0.90f);
    case AppPage::church: return QColor::fromRgbF(0.88f, 0.66f, 0.29f);
    case AppPage::audio: return QColor::fromRgbF(0.25f, 0.72f, 0.74f);
    case AppPage::stream: return QColor::fromRgbF(0.88f, 0.42f, 0.42f);
    case AppPage::settings: return QColor::fromRgbF(0.54f, 0.56f, 0.60f);
    }
    // An invalid QColor, for a value outside the enumeration.
    return {};
}

} // namespace tvx
