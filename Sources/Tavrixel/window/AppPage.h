#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace tvx {

// The seven pages of the main window, in page-bar order.
enum class AppPage { gc, football, media, church, audio, stream, settings };

inline constexpr std::array<AppPage, 7> allPages{AppPage::gc,    AppPage::football, AppPage::media,
                                                 AppPage::church, AppPage::audio,   AppPage::stream,
                                                 AppPage::settings};

// The stored value ("gc", "football", ...).
QString rawValue(AppPage page);
std::optional<AppPage> pageFromRaw(const QString &raw);
QString title(AppPage page);
// The page's symbol (see widgets/Symbols.h) and accent colour, shared by
// its page button, title strip, inspector and operation view.
QString icon(AppPage page);
QColor tint(AppPage page);

} // namespace tvx
