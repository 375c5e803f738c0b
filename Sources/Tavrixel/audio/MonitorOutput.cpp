#include "audio/MonitorOutput.h"

#include "core/CallTrace.h"

namespace tvx {

void MonitorOutput::setVolume(double volume)
{
    std::lock_guard guard(lock_);
    volume_ = volume;
}

double MonitorOutput::volume() const
{
    std::lock_guard guard(lock_);
    return volume_;
}

void MonitorOutput::stop() { calltrace::note(QStringLiteral("monitorOutput.stop")); }

} // namespace tvx
