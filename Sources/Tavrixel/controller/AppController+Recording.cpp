// Recording the programme to files, live or not, in 16:9, 9:16 or both.
#include "controller/AppController.h"

#include "core/FileError.h"

#include "graphics/Renderer.h"
#include "live/RecordingFiles.h"
#include "streaming/StreamEngine.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>
#include <QCoreApplication>
#include <QPointer>

namespace tvx {

namespace {

// One function writes the message and, with an empty folder, gives the prefix by which
// endRecordingState() recognises it.
QString recordingNews(const QString &folder) { return QStringLiteral("Gravando em ") + folder; }

// Not recording any more, and no longer saying so.
void endRecordingState(StreamState &stream)
{
    stream.setRecording(false);
    stream.setRecordStartedAt(std::nullopt);
    // Clears the message only if it is still the recording news; any other text shown since then
    // stays.
    if (stream.message().startsWith(recordingNews({})))
        stream.setMessage(QString());
}

// Closes the files being recorded and tells how each ended. After a failure
// its reason is already told, so a file that cannot close adds nothing.
void finishFiles(AppController &c, bool afterFailure)
{
    // The files may finish closing after the controller is gone. The guarded pointer becomes null
    // then, and the queued step below does nothing.
    QPointer<AppController> self(&c);
    c.streamEngine().stopRecording([self, afterFailure](const QString &path, const QString &error) {
        // The result is queued to the application object, so the state and messages are touched on
        // its thread and not on the one that closed the file.
        QMetaObject::invokeMethod(
            qApp,
            [self, path, error, afterFailure] {
                if (!self)
                    return;
                if (error.isEmpty())
                    self->stream().setMessage(QStringLiteral("Gravação salva: ") + QFileInfo(path).fileName());
                else if (!afterFailure)
                    self->setErrorMessage(QStringLiteral("Erro ao finalizar a gravação: ") + error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

// The recording state is set at the very end, after the folder, the pipeline and the engine have
// all succeeded. An earlier return leaves it as not recording.
void AppController::startRecording()
{
    if (stream_.recording())
        return;
    const StreamSettings s = stream_.settings();
    if (!s.recordHorizontal && !s.recordVertical) {
        setErrorMessage(QStringLiteral("Escolha gravar a versão horizontal e/ou a vertical (aba Qualidade)."));
        return;
    }
    // Both names come from one call and one time, so the horizontal and vertical files of a
    // recording belong together.
    const RecordingFiles files = RecordingFiles::make(s, QDateTime::currentDateTime());
    if (!QDir().mkpath(files.folder)) {
        // Read straight away, since later calls may overwrite errno before the reason is put into
        // words.
        const int err = errno;
        setErrorMessage(QStringLiteral("Não foi possível gravar: ")
                        + fileerror::reason(files.folder, fileerror::Access::write, err));
        return;
    }
    // Recording needs the pipeline but not a live stream, so it is started here when it is off.
    if (!stream_.pipelineOn())
        startStreamPipeline();
    QString error;
    // A version that is not wanted has no path and is passed as an empty string.
    if (!streamEngine().startRecording(files.horizontal.value_or(QString()), files.vertical.value_or(QString()), s,
                                       &error)) {
        setErrorMessage(QStringLiteral("Não foi possível gravar: ") + error);
        return;
    }
    // A failure told for an earlier recording no longer applies once a new one is running.
    stream_.setRecordFailure(QString());
    stream_.setRecording(true);
    stream_.setRecordStartedAt(QDateTime::currentDateTime());
    stream_.setMessage(recordingNews(files.folder));
}

void AppController::stopRecording()
{
    if (!stream_.recording())
        return;
    // The state ends before the files are closed. Each result is told later through the queue, so
    // "Gravação salva" is not erased by the clearing done here.
    endRecordingState(stream_);
    finishFiles(*this, false);
}

void AppController::recordingFailed(const QString &path, const QString &reason)
{
    const QString text = QStringLiteral("A gravação parou: ") + QFileInfo(path).fileName() + QStringLiteral(" — ") + reason;
    setErrorMessage(text);
    // A second failure, or one that arrives after the operator stopped, is told to the operator
    // but must not close the files again.
    if (!stream_.recording())
        return;
    // The other version, if any, stops too: one recording, one state.
    endRecordingState(stream_);
    stream_.setRecordFailure(text);
    finishFiles(*this, true);
}

void AppController::chooseRecordFolder()
{
    // When folderChooser is set it replaces the system dialog. An empty answer means cancelled and
    // keeps the old folder.
    const QString folder = folderChooser ? folderChooser(QStringLiteral("Pasta das gravações"))
                                         : QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Pasta das gravações"),
                                                                             RecordingFiles::folderFor(stream_.settings()));
    if (folder.isEmpty())
        return;
    StreamSettings s = stream_.settings();
    s.recordFolder = folder;
    stream_.setSettings(s);
}

// The member pointer says which picture of the vertical settings receives the path, so background
// and overlay share these steps.
void AppController::chooseVerticalPicture(const QString &message, std::optional<QString> VerticalSettings::*field)
{
    const std::optional<QString> path = chooseImage(message);
    if (!path)
        return;
    // A file chosen again under the same name may have changed on disk.
    forgetImage(*path);
    StreamSettings s = stream_.settings();
    s.vertical.*field = *path;
    stream_.setSettings(s);
}

void AppController::chooseVerticalBackground()
{
    chooseVerticalPicture(QStringLiteral("Arte vertical de fundo (ideal 1080 × 1920)"), &VerticalSettings::bgImagePath);
}

void AppController::chooseVerticalOverlay()
{
    chooseVerticalPicture(QStringLiteral("Moldura PNG com transparência (1080 × 1920), por cima do vídeo"),
                          &VerticalSettings::overlayImagePath);
}

} // namespace tvx
