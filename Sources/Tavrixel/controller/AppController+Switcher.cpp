// Preview and programme: which source is lined up, which is on air, and the
// automatic switch while Holyrics plays a video.
#include "controller/AppController.h"

#include "devices/CaptureHub.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamLog.h"

#include <QPointer>

namespace tvx {
namespace {

// The result points into s.sources, so it holds only while s lives and its list stays unchanged.
// Null when no source has the id.
const VideoSource *findSource(const StreamSettings &s, const QUuid &id)
{
    for (const VideoSource &v : s.sources)
        if (v.id == id)
            return &v;
    return nullptr;
}

} // namespace

// The stored preview counts only while it is still in the list and not on air; otherwise the first
// source that is not on air stands in. With A, B and C listed, A on air and no preview stored, the
// answer is B. Empty when there is nothing besides the programme.
std::optional<QUuid> AppController::previewSourceID() const
{
    const StreamSettings &s = stream_.settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> programID = program ? std::optional(program->id) : std::nullopt;
    if (s.previewID && s.previewID != programID && findSource(s, *s.previewID))
        return s.previewID;
    for (const VideoSource &v : s.sources)
        if (v.id != programID)
            return v.id;
    return std::nullopt;
}

// The id is stored unchecked; previewSourceID() passes over one that is gone or on air.
void AppController::selectPreview(QUuid id)
{
    StreamSettings s = stream_.settings();
    s.previewID = id;
    stream_.setSettings(s);
}

// An unknown id changes nothing. Without a transition given, the one in the settings applies.
void AppController::takeSource(QUuid id, std::optional<TransitionKind> transition)
{
    const VideoSource *source = findSource(stream_.settings(), id);
    if (!source)
        return;
    const TransitionKind kind = transition.value_or(stream_.settings().transition);
    // Zero means a cut: any kind other than fade gives it, and so does a negative stored duration.
    const double fade = kind == TransitionKind::fade ? std::max(0.0, stream_.settings().fadeSeconds) : 0.0;
    if (stream_.pipelineOn()) {
        // Stored first, so the push below finds nothing to change and does
        // not cut the fade short with the same slot.
        currentProgramSlot_ = streamEngine().hub().slot(*source);
        streamEngine().setProgram(currentProgramSlot_, fade);
    }
    if (fade > 0) {
        const QDateTime started = QDateTime::currentDateTime();
        stream_.setTransitionStartedAt(started);
        QPointer<AppController> self(this);
        // The start time doubles as the mark of this fade. A 0.5 s fade is cleared after 0.6 s,
        // but if another one began meanwhile the times differ and the newer mark stays.
        scheduler().after(fade + 0.1, this, [self, started] {
            if (self && self->stream().transitionStartedAt() == started)
                self->stream().setTransitionStartedAt(std::nullopt);
        });
    }
    StreamSettings s = stream_.settings();
    s.programID = id;
    stream_.setSettings(s);
}

void AppController::swapPreview(TransitionKind kind)
{
    const std::optional<QUuid> preview = previewSourceID();
    if (!preview)
        return;
    // Read before the take, which makes the preview the programme. With A on air and B lined up, B
    // goes on air and A becomes the preview.
    const std::optional<VideoSource> program = stream_.settings().program();
    takeSource(*preview, kind);
    if (program) {
        StreamSettings s = stream_.settings();
        s.previewID = program->id;
        stream_.setSettings(s);
    }
}

// Only entering or leaving "video" acts; going from one video to the next keeps the source to
// return to.
void AppController::holyricsVideoSwitch(const QString &from, const QString &to)
{
    const StreamSettings &s = stream_.settings();
    if (!s.holyricsVideoSourceID)
        return;
    const VideoSource *video = findSource(s, *s.holyricsVideoSourceID);
    if (!video)
        return;
    // Copied because video points into the stored settings, which takeSource() rewrites before the
    // log line needs the name.
    const QUuid videoID = video->id;
    const QString videoName = video->name;
    const std::optional<VideoSource> program = s.program();
    const QString videoKind = QStringLiteral("video");

    if (to == videoKind && from != videoKind) {
        if (program && program->id == videoID)
            return;
        holyricsReturnSourceID_ = program ? std::optional(program->id) : std::nullopt;
        takeSource(videoID, TransitionKind::fade);
        StreamLog::log(QStringLiteral("Holyrics tocou um vídeo: ") + videoName + QStringLiteral(" no ar"));
    } else if (from == videoKind && to != videoKind) {
        const VideoSource *back = holyricsReturnSourceID_ ? findSource(s, *holyricsReturnSourceID_) : nullptr;
        // Goes back only if the video source is still on air, so a switch made by hand during the
        // video stands.
        if (program && program->id == videoID && back) {
            const QUuid backID = back->id;
            const QString backName = back->name;
            takeSource(backID, TransitionKind::fade);
            StreamLog::log(QStringLiteral("Vídeo do Holyrics terminou: voltou para ") + backName);
        }
        holyricsReturnSourceID_.reset();
    }
}

} // namespace tvx
