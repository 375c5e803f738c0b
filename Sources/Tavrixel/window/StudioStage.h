#pragma once

#include "core/LTStyle.h"
#include "media/MediaEnums.h"

#include <QString>

#include <variant>

namespace tvx {

// What a page has staged for its preview monitor: what its TAKE would put on
// air. Two stages are equal only when every field is (a lower third's whole
// style included).
struct StagedLowerThird {
    QString title;
    QString subtitle;
    LTStyle style;
    bool operator==(const StagedLowerThird &) const = default;
};

struct StagedVerse {
    QString reference;
    QString text;
    bool operator==(const StagedVerse &) const = default;
};

struct StagedMedia {
    QString path;
    MediaKind kind = MediaKind::video;
    bool operator==(const StagedMedia &) const = default;
};

using StudioStage = std::variant<std::monostate, StagedLowerThird, StagedVerse, StagedMedia>;

inline bool isStaged(const StudioStage &stage) { return !std::holds_alternative<std::monostate>(stage); }

// The caption beside the preview's title: the lower third's title, the
// verse's reference, the media file's name without extension, or
// "nada preparado".
QString previewDetail(const StudioStage &stage);

} // namespace tvx
