#pragma once

#include "devices/MultiviewInfo.h"
#include "devices/ScreenJob.h"

namespace tvx {

class OutputWindow;

// The whole programme, as the stream shows it.
class ProgramJob final : public ScreenJob {
public:
    ProgramJob(std::function<QImage()> programFrame, OutputWindow *window);
    void tick() override;

private:
    std::function<QImage()> programFrame_;
    OutputWindow *window_;
    HeldFrames held_;
};

} // namespace tvx
