#include "streaming/FFmpegLog.h"

#include "streaming/StreamLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QString>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tvx {

namespace {

void toStreamLog(void *context, int level, const char *format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    // A fatal line comes just before FFmpeg aborts the program: written
    // at once, it is not lost with the log's queue.
    if (level <= AV_LOG_FATAL)
        std::fputs(line, stderr);
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.isEmpty())
        StreamLog::log(QStringLiteral("FFmpeg: ") + text);
}

} // namespace

void routeFFmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(toStreamLog); });
}

} // namespace tvx
