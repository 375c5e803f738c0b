#pragma once

#include "devices/MultiviewInfo.h"
#include "devices/ScreenJob.h"

#include <QColor>
#include <QSize>

namespace tvx {

class OutputWindow;

// Preview and programme side by side on top, up to eight inputs in two rows
// below, each with its name and tally border, and a strip with the clock and
// the on-air time over the programme.
class MultiviewJob final : public ScreenJob {
public:
    MultiviewJob(ProgramFeed feed, OutputWindow *window, QSize size, std::function<QDateTime()> now = {});
    void tick() override;

    // One multiview picture of the image's size.
    static void draw(QImage &image, const MultiviewInfo &info, const QImage &program, const QDateTime &now);
    // "● NO AR hh:mm:ss", then "   ● REC" while recording; empty when neither.
    static QString statusText(const MultiviewInfo &info, const QDateTime &now);
    // " hh:mm:ss" from `since` to `now` (never negative); empty without a date.
    static QString elapsed(const std::optional<QDateTime> &since, const QDateTime &now);

    static const QColor red;
    static const QColor green;
    static const QColor idle;

private:
    ProgramFeed feed_;
    OutputWindow *window_;
    QSize size_;
    std::function<QDateTime()> now_;
    std::shared_ptr<FramePool> pool_;
};

} // namespace tvx
