/*
 * Tests the stage's alternatives in turn; a kind not tested here reads as nothing staged.
 */
#include "window/StudioStage.h"

#include <QFileInfo>

namespace tvx {

QString previewDetail(const StudioStage &stage)
{
    if (const auto *lower = std::get_if<StagedLowerThird>(&stage))
        return lower->title;
    if (const auto *verse = std::get_if<StagedVerse>(&stage))
        return verse->reference;
    // Only the last suffix goes: "a.b.mp4" gives "a.b".
    if (const auto *media = std::get_if<StagedMedia>(&stage))
        return QFileInfo(media->path).completeBaseName();
    return QStringLiteral("nada preparado");
}

} // namespace tvx
