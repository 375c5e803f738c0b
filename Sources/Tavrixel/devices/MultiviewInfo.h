#pragma once

#include "devices/FrameSlot.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tvx {

// One input tile of the multiview.
struct MultiviewTile {
    QString name;
    std::shared_ptr<FrameSlot> slot;  // shared, so a feed closing meanwhile leaves no dangling slot
    bool program = false;             // this source is on air
    bool preview = false;             // this source is in preview
};

// What the multiview screen shows; written whole by the stream control,
// stored by the stream engine, read by the screen output. Starts empty.
struct MultiviewInfo {
    std::vector<MultiviewTile> tiles;
    QString previewName;
    std::shared_ptr<FrameSlot> previewSlot;
    QString programName;
    bool live = false;
    std::optional<QDateTime> liveSince;
    bool recording = false;
};

// Where the screen output takes the programme from: the last composed 16:9
// programme picture (null: none) and the multiview description. Each is read
// under its owner's lock for a copy only.
struct ProgramFeed {
    std::function<QImage()> programFrame;
    std::function<MultiviewInfo()> multiview;
};

} // namespace tvx
