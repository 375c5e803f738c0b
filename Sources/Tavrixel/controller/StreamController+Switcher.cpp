// Preview and programme: which source is lined up and which is on air.
#include "controller/StreamController.h"

#include "core/Scheduler.h"
#include "devices/CaptureHub.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamLog.h"

#include <QPointer>

namespace tvx {
namespace {

// The pointer leads into the list inside s, so it holds only until that list is changed or
// replaced; callers that write settings copy what they need first.
const VideoSource *findSource(const StreamSettings &s, const QUuid &id)
{
    for (const VideoSource &v : s.sources)
        if (v.id == id)
            return &v;
    return nullptr;
}

} // namespace

// Worked out anew on each call and never stored. With sources A, B, C, A on air and no stored
// preview it gives B; once B is on air it gives A. A list holding only the programme gives none.
std::optional<QUuid> StreamController::previewSourceID() const
{
    const StreamSettings &s = state_.settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> programID = program ? std::optional(program->id) : std::nullopt;
    // A stored preview counts only while it is still listed and off air; otherwise the first
    // source that is not the programme stands in.
    if (s.previewID && s.previewID != programID && findSource(s, *s.previewID))
        return s.previewID;
    for (const VideoSource &v : s.sources)
        if (v.id != programID)
            return v.id;
    return std::nullopt;
}

// The id is stored unchecked, since previewSourceID passes over one that is on air or not listed.
void StreamController::selectPreview(QUuid id)
{
    StreamSettings s = state_.settings();
    s.previewID = id;
    state_.setSettings(s);
}

void StreamController::takeSource(QUuid id, std::optional<TransitionKind> transition)
{
    const VideoSource *source = findSource(state_.settings(), id);
    if (!source)
        return;
    const TransitionKind kind = transition.value_or(state_.settings().transition);
    // Anything but a fade takes zero seconds, and a negative setting is raised to zero, so the
    // checks below need only the number.
    const double fade = kind == TransitionKind::fade ? std::max(0.0, state_.settings().fadeSeconds) : 0.0;
    // With the pipeline off only the settings change; startStreamPipeline later hands over the
    // slot through pushStream.
    if (state_.pipelineOn()) {
        // Stored first, so the push below finds nothing to change and does
        // not cut the fade short with the same slot.
        currentProgramSlot_ = engine().hub().slot(*source);
        engine().setProgram(currentProgramSlot_, fade);
    }
    if (fade > 0) {
        const QDateTime started = services_.wallDate();
        state_.setTransitionStartedAt(started);
        QPointer<StreamController> self(this);
        // The start time tells one fade from the next. Two 1.0 s fades begun at 0 and 0.5 s fire
        // at 1.1 and 1.6 s: the first finds a newer stamp and leaves it, the second clears it.
        services_.scheduler->after(fade + 0.1, this, [self, started] {
            if (self && self->state().transitionStartedAt() == started)
                self->state().setTransitionStartedAt(std::nullopt);
        });
    }
    StreamSettings s = state_.settings();
    s.programID = id;
    state_.setSettings(s);
}

void StreamController::swapPreview(TransitionKind kind)
{
    const std::optional<QUuid> preview = previewSourceID();
    if (!preview)
        return;
    // Copied before the take, which overwrites programID; afterwards the old programme could no
    // longer be read from the settings.
    const std::optional<VideoSource> program = state_.settings().program();
    takeSource(*preview, kind);
    if (program) {
        StreamSettings s = state_.settings();
        s.previewID = program->id;
        state_.setSettings(s);
    }
}

std::optional<QString> StreamController::swapNeeds() const
{
    if (!previewSourceID())
        return QStringLiteral("A prévia é a mesma fonte do programa: adicione outra fonte para trocar.");
    return std::nullopt;
}

namespace {

// None means no objection, which includes an index out of range. The range is tested before index
// - 1 is used, so index 2 reads sources[1].
std::optional<QString> alreadyOnProgramme(const StreamSettings &s, qint64 index)
{
    const std::optional<VideoSource> program = s.program();
    if (program && index >= 1 && index <= qint64(s.sources.size()) && s.sources[size_t(index - 1)].id == program->id)
        return QStringLiteral("A fonte %1 (%2) já está no programa.").arg(index).arg(program->name);
    return std::nullopt;
}

} // namespace

std::optional<QString> StreamController::previewNeeds(qint64 index) const
{
    if (const std::optional<QString> why = alreadyOnProgramme(state_.settings(), index))
        return *why + QStringLiteral(" Escolha outra para a prévia.");
    return std::nullopt;
}

std::optional<QString> StreamController::programNeeds(qint64 index) const
{
    return alreadyOnProgramme(state_.settings(), index);
}

// Acts only when "video" is entered or left; a change from video to video does nothing.
void StreamController::holyricsVideoSwitch(const QString &from, const QString &to)
{
    const StreamSettings &s = state_.settings();
    if (!s.holyricsVideoSourceID)
        return;
    const VideoSource *video = findSource(s, *s.holyricsVideoSourceID);
    if (!video)
        return;
    // Taken by value because takeSource writes the settings that s and video point into.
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
        // If the operator has moved the programme elsewhere meanwhile, or the earlier source was
        // removed, the programme stays as it is.
        if (program && program->id == videoID && back) {
            const QUuid backID = back->id;
            const QString backName = back->name;
            takeSource(backID, TransitionKind::fade);
            StreamLog::log(QStringLiteral("Vídeo do Holyrics terminou: voltou para ") + backName);
        }
        // Forgotten even when no switch back took place, so a later video cannot return to an
        // outdated source.
        holyricsReturnSourceID_.reset();
    }
}

std::optional<QUuid> StreamController::sourceID(qint64 index) const
{
    const auto &sources = state_.settings().sources;
    if (index < 1 || index > qint64(sources.size()))
        return std::nullopt;
    return sources[size_t(index - 1)].id;
}

std::optional<VideoSource> StreamController::source(const QUuid &id) const
{
    const VideoSource *found = findSource(state_.settings(), id);
    return found ? std::optional(*found) : std::nullopt;
}

} // namespace tvx
