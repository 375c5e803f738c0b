#pragma once

#include <QStringList>

// What the subsystems that are still placeholders were asked to do, in order,
// so start-up and shut-down can be checked step by step. Off unless a test
// turns it on: the shipped program keeps no trace that grows for the show.
namespace tvx::calltrace {

void setRecording(bool on);
void note(const QString &call);
// Everything noted since the last take, oldest first; empties the trace.
QStringList take();

} // namespace tvx::calltrace
