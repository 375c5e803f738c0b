#pragma once

#include "core/FieldTable.h"
#include "graphics/Placement.h"
#include "media/LFrameSettings.h"
#include "media/MediaEnums.h"
#include "media/MediaItem.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace tvx {

// Everything the operator sets up for media, saved as "media" of the state
// file and of projects. Read key by key: a bad value falls back to its own
// default and a bad item is dropped alone, each with a reason.
struct MediaSettings {
    std::vector<MediaItem> playlist;
    std::vector<MediaItem> ads;
    MediaLayout layout = MediaLayout::fullscreen;
    Placement window{0.66, 0.4, 0.5};  // scale: the window's width as a fraction of the output's
    bool border = true;
    double volume = 1.0;               // clamped to 0…1 where it is applied
    bool loopItem = false;
    MediaEndAction endAction = MediaEndAction::next;
    double fadeSeconds = 0.5;
    double imageSeconds = 8.0;
    bool adCountdown = true;
    QString adCountdownText = QStringLiteral("VOLTAMOS EM");
    QStringList sponsors;
    double sponsorSeconds = 6.0;
    Placement sponsorPlacement{0.87, 0.13, 1.0};
    QString sponsorLabel = QStringLiteral("PATROCÍNIO");
    SponsorStyle sponsorStyle = SponsorStyle::glass;
    LFrameSettings lframe;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("playlist", &MediaSettings::playlist),
                          field("ads", &MediaSettings::ads),
                          field("layout", &MediaSettings::layout),
                          field("window", &MediaSettings::window),
                          field("border", &MediaSettings::border),
                          field("volume", &MediaSettings::volume),
                          field("loopItem", &MediaSettings::loopItem),
                          field("endAction", &MediaSettings::endAction),
                          field("fadeSeconds", &MediaSettings::fadeSeconds),
                          field("imageSeconds", &MediaSettings::imageSeconds),
                          field("adCountdown", &MediaSettings::adCountdown),
                          field("adCountdownText", &MediaSettings::adCountdownText),
                          field("sponsors", &MediaSettings::sponsors),
                          field("sponsorSeconds", &MediaSettings::sponsorSeconds),
                          field("sponsorPlacement", &MediaSettings::sponsorPlacement),
                          field("sponsorLabel", &MediaSettings::sponsorLabel),
                          field("sponsorStyle", &MediaSettings::sponsorStyle),
                          field("lframe", &MediaSettings::lframe)};
    }
    bool operator==(const MediaSettings &o) const { return fields::equal(*this, o); }

    QJsonObject toJson() const { return fields::write(*this); }
    static MediaSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                                  const QString &context = QStringLiteral("midia"));
};

size_t qHash(const MediaSettings &settings, size_t seed = 0) noexcept;

} // namespace tvx
