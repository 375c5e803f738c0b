#pragma once

#include "church/ChurchSettings.h"
#include "core/GlobalStyle.h"
#include "core/Json.h"
#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "core/ScreenSettings.h"
#include "core/ShowEnums.h"
#include "football/Match.h"
#include "core/StreamSettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tvx {

// The whole persisted show as one document: the content of the state file
// and of project files, and the backup of a live edit. Every `SavedState()`
// is built anew, with new ids for its sample items and preset styles.
struct SavedState {
    std::vector<LowerThird> rundown = sampleRundown();
    std::vector<LTStyle> styles = LTStyle::presets();
    std::optional<QUuid> defaultStyleID;
    GlobalStyle global;
    QString crawlText = QStringLiteral(
        "Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");
    double crawlSpeed = 140;  // design pixels per second
    std::optional<QString> logoPath;
    bool clockSeconds = false;
    double transition = 0.5;  // seconds of the lower-third and layer fades
    double autoOut = 0;       // seconds on air before leaving by itself; 0 = never
    bool autoAdvance = true;
    bool premultiplied = true;
    KeyMode keyMode = KeyMode::external;
    std::optional<QString> lastDeviceName;
    std::optional<quint32> lastModeID;
    ScreenSettings screen;
    std::optional<QString> linkedSheetPath;

    Match match;
    // These domain sections travel as read, unchanged, until their own records
    // take them over; an absent section is an empty object, which their
    // readers take as their defaults.
    QJsonObject media;
    ChurchSettings church;

    StreamSettings stream;

    static std::vector<LowerThird> sampleRundown();

    bool operator==(const SavedState &) const = default;

    QJsonObject toJson() const;
    // Starts from `SavedState()` and takes each key that is present and valid;
    // a bad key keeps its default and leaves a reason in `issues`.
    static SavedState fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                               const QString &context = QStringLiteral("estado"));

    // The state file's form.
    QByteArray encodeCompact() const;
    // The project file's form: indented, keys sorted.
    QByteArray encodePretty() const;
    // None when the text is not JSON or not an object; the reason is in `issues`.
    static std::optional<SavedState> decode(const QByteArray &bytes,
                                            json::Issues *issues = nullptr);
};

} // namespace tvx
