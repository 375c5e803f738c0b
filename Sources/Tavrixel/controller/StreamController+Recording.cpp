// Recording the programme to files, live or not, in 16:9, 9:16 or both.
#include "controller/StreamController.h"

#include "core/FileError.h"

#include "graphics/renderer/Renderer.h"
#include "streaming/monitor/RecordingFiles.h"
#include "streaming/StreamEngine.h"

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
        services_.setErrorMessage(QStringLiteral("Não foi possível gravar: ")
                        + fileerror::reason(files.folder, fileerror::Access::write, err));
        return;
    }
    if (!state_.pipelineOn())
        startStreamPipeline();
    // The files open on the engine's opening thread; meanwhile the recording
    // counts as started, so a second tap stops it.
    QPointer<StreamController> self(this);
    const Ticket ticket = recordOpening_.renew();
    engine().startRecording(files.horizontal.value_or(QString()), files.vertical.value_or(QString()), s,
                            [self, ticket](const QString &error) {
                                if (error.isEmpty())
                                    return;
                                QMetaObject::invokeMethod(
                                    qApp,
                                    [self, ticket, error] {
                                        if (self && ticket.current())
                                            self->recordingNotStarted(error);
                                    },
                                    Qt::QueuedConnection);
                            });
    state_.setRecordFailure(QString());
    state_.setRecording(true);
    state_.setRecordStartedAt(QDateTime::currentDateTime());
    state_.setMessage(recordingNews(files.folder));
}

void StreamController::stopRecording()
{
    if (!state_.recording())
        return;
    recordOpening_.voidAll();
    endRecordingState(state_);
    finishFiles(false);
}

void StreamController::recordingNotStarted(const QString &reason)
{
    endRecordingState(state_);
    services_.setErrorMessage(QStringLiteral("Não foi possível gravar: ") + reason);
}

void StreamController::recordingFailed(const QString &path, const QString &reason)
{
    // The other version failing with it (the same full disk) is the same news.
    if (!state_.recording() && !state_.recordFailure().isEmpty())
        return;
    const QString text = QStringLiteral("A gravação parou: ") + QFileInfo(path).fileName() + QStringLiteral(" — ") + reason;
    services_.tellOperator(text);
    if (!state_.recording())
        return;
    // The other version, if any, stops too: one recording, one state.
    endRecordingState(state_);
    state_.setRecordFailure(text);
    finishFiles(true);
}

// Closes the files being recorded and tells how each ended. After a failure
// its reason is already told, so a file that cannot close adds nothing. One
// stopped before its first picture is no failure: the status says so.
void StreamController::finishFiles(bool afterFailure)
{
    QPointer<StreamController> self(this);
    engine().stopRecording([self, afterFailure](const QString &path, const QString &error, bool kept) {
        QMetaObject::invokeMethod(
            qApp,
            [self, path, error, afterFailure, kept] {
                if (!self)
                    return;
                if (error.isEmpty())
                    self->state().setMessage(
                        kept ? QStringLiteral("Gravação salva: ") + QFileInfo(path).fileName()
                             : QStringLiteral("Nada foi gravado: a gravação parou antes da primeira imagem."));
                else if (!afterFailure)
                    self->services_.tellOperator(QStringLiteral("Erro ao finalizar a gravação: ") + error);
            },
            Qt::QueuedConnection);
    });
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
