#pragma once

// FFmpeg, and libx264 through it, print to the terminal by default. Once
// routed, what they say stays quiet unless it is an error, and errors go to
// the stream log, where the operator's support finds them.
namespace tvx {

// Installs the route once per process; any thread, any number of times.
void routeFFmpegLog();

} // namespace tvx
