// Recording the programme to files, live or not, in 16:9, 9:16 or both.
#include "controller/StreamController.h"

#include "core/FileError.h"
#include "remote/ControlParams.h"

#include "graphics/renderer/Renderer.h"
#include "streaming/monitor/RecordingFiles.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamLog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>
#include <QCoreApplication>
#include <QPointer>

namespace tvx {

namespace {

QString recordingNews(const QString &folder) { return QStringLiteral("Gravando em ") + folder; }

// Not recording any more, and no longer saying so.
void endRecordingState(StreamState &stream)
{
    stream.setRecording(false);
    stream.setRecordStartedAt(std::nullopt);
    if (stream.message().startsWith(recordingNews({})))
        stream.setMessage(QString());
}

const QString &kNothingRecorded = *new QString(QStringLiteral("nada foi gravado"));

// "…; nada foi gravado", or how much of the recording the file keeps.
QString whatWasKept(const QString &reason, std::optional<qint64> keptMs)
{
    if (!keptMs || reason.endsWith(kNothingRecorded))
        return reason;
    if (*keptMs <= 0)
        return reason + QStringLiteral("; ") + kNothingRecorded;
    return reason + QStringLiteral("; ") + ControlParams::hms(double(*keptMs) / 1000.0) + QStringLiteral(" gravados");
}

} // namespace

void StreamController::startRecording()
{
    if (state_.recording())
        return;
    const StreamSettings s = state_.settings();
    if (!s.recordHorizontal && !s.recordVertical) {
        services_.setErrorMessage(QStringLiteral("Escolha gravar a versão horizontal e/ou a vertical (aba Qualidade)."));
        return;
    }
    const RecordingFiles files = RecordingFiles::make(s, QDateTime::currentDateTime());
    if (!QDir().mkpath(files.folder)) {
        const int err = errno;
        recordingNotStarted(fileerror::reason(files.folder, fileerror::Access::write, err));
        return;
    }
    if (!state_.pipelineOn())
        startStreamPipeline();
    // The files open on the engine's opening thread while the pictures from
    // now on are held for them; the recording counts as started, so a second
    // tap stops it, and its time runs from its first picture in a file.
    QPointer<StreamController> self(this);
    const Ticket ticket = recordOpening_.renew();
    const Ticket take = recordTake_.renew();
    recordFiles_.clear();
    recordLines_.clear();
    for (const std::optional<QString> &path : {files.horizontal, files.vertical})
        if (path)
            recordFiles_ << *path;
    const auto onMain = [self](std::function<void(StreamController &)> run) {
        QMetaObject::invokeMethod(
            qApp, [self, run = std::move(run)] { if (self) run(*self); }, Qt::QueuedConnection);
    };
    engine().startRecording(
        files.horizontal.value_or(QString()), files.vertical.value_or(QString()), s,
        [onMain, ticket](const QString &error) {
            if (!error.isEmpty())
                onMain([ticket, error](StreamController &c) {
                    if (ticket.current())
                        c.recordingNotStarted(error);
                });
        },
        [onMain, take](qint64 msAgo) {
            const QDateTime first = QDateTime::currentDateTime().addMSecs(-msAgo);
            onMain([take, first](StreamController &c) {
                if (take.current() && c.state_.recording())
                    c.state_.setRecordStartedAt(first);
            });
        });
    state_.setRecordFailure(QString());
    state_.setRecording(true);
    state_.setRecordStartedAt(std::nullopt);
    state_.setMessage(recordingNews(files.folder));
}

void StreamController::stopRecording()
{
    if (!state_.recording())
        return;
    recordOpening_.voidAll();
    endRecordingState(state_);
    finishFiles();
}

void StreamController::showRecordFailure(const QString &text)
{
    if (text == state_.recordFailure())
        return;
    state_.setRecordFailure(text);
    StreamLog::log(text);
}

void StreamController::recordingNotStarted(const QString &reason)
{
    endRecordingState(state_);
    recordLines_.clear();
    showRecordFailure(QStringLiteral("Não foi possível gravar: ") + reason);
}

void StreamController::setFileFailure(const QString &path, const QString &reason, std::optional<qint64> keptMs)
{
    recordLines_[path] = QStringLiteral("A gravação parou: ") + QFileInfo(path).fileName() + QStringLiteral(" — ")
                         + whatWasKept(reason, keptMs);
    QStringList lines;
    for (const QString &file : std::as_const(recordFiles_))
        if (recordLines_.contains(file))
            lines << recordLines_.value(file);
    showRecordFailure(lines.join(QLatin1Char('\n')));
}

void StreamController::recordingFailed(const QString &path, const QString &reason)
{
    // A file of an earlier recording, or one whose end is told already.
    if (!recordFiles_.contains(path) || recordLines_.contains(path))
        return;
    setFileFailure(path, reason, std::nullopt);
    if (!state_.recording())
        return;
    // The other version, if any, stops too: one recording, one state.
    endRecordingState(state_);
    finishFiles();
}

// Closes the files being recorded; each tells how it ended once closed: a
// failed one on its line of the failure, a good one in the status.
void StreamController::finishFiles()
{
    QPointer<StreamController> self(this);
    const Ticket take = recordTake_.ticket();
    engine().stopRecording([self, take](const QString &path, const QString &error, qint64 keptMs) {
        QMetaObject::invokeMethod(
            qApp,
            [self, take, path, error, keptMs] {
                if (self && take.current())
                    self->fileFinished(path, error, keptMs);
            },
            Qt::QueuedConnection);
    });
}

void StreamController::fileFinished(const QString &path, const QString &error, qint64 keptMs)
{
    const auto failed = recordLines_.constFind(path);
    if (!error.isEmpty())
        return setFileFailure(path, error, keptMs);
    if (failed != recordLines_.constEnd())
        return;
    // One stopped before its first picture is no failure: the status says so.
    state_.setMessage(keptMs > 0 ? QStringLiteral("Gravação salva: ") + QFileInfo(path).fileName()
                                 : QStringLiteral("Nada foi gravado: a gravação parou antes da primeira imagem."));
}

void StreamController::chooseRecordFolder()
{
    const QString folder = folderChooser ? folderChooser(QStringLiteral("Pasta das gravações"))
                                         : QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Pasta das gravações"),
                                                                             RecordingFiles::folderFor(state_.settings()));
    if (folder.isEmpty())
        return;
    StreamSettings s = state_.settings();
    s.recordFolder = folder;
    state_.setSettings(s);
}

void StreamController::chooseVerticalPicture(const QString &message, std::optional<QString> VerticalSettings::*field)
{
    const std::optional<QString> path = services_.chooseImage(message);
    if (!path)
        return;
    // A file chosen again under the same name may have changed on disk.
    services_.renderer->reloadImage(*path);
    StreamSettings s = state_.settings();
    s.vertical.*field = *path;
    state_.setSettings(s);
}

void StreamController::chooseVerticalBackground()
{
    chooseVerticalPicture(QStringLiteral("Arte vertical de fundo (ideal 1080 × 1920)"), &VerticalSettings::bgImagePath);
}

void StreamController::chooseVerticalOverlay()
{
    chooseVerticalPicture(QStringLiteral("Moldura PNG com transparência (1080 × 1920), por cima do vídeo"),
                          &VerticalSettings::overlayImagePath);
}

} // namespace tvx
