/*
 * Fetches the programme picture on each tick and passes it to the window only when held_.show()
 * returns true for it.
 */
#include "devices/ProgramJob.h"

#include "devices/OutputWindow.h"

namespace tvx {

ProgramJob::ProgramJob(std::function<QImage()> programFrame, OutputWindow *window)
    : programFrame_(std::move(programFrame)), window_(window)
{
}

void ProgramJob::tick()
{
    const QImage picture = programFrame_ ? programFrame_() : QImage();
    if (held_.show(picture))
        window_->setPicture(picture);  // none blanks the window
}

} // namespace tvx
