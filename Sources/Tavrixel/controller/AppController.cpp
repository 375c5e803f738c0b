#include "controller/AppController.h"

#include "church/HolyricsClient.h"

#include "live/SendStatistics.h"
#include "live/StreamHealthEvaluation.h"

#include "audio/MonitorOutput.h"
#include "audio/SoundBoard.h"
#include "church/WebSource.h"
#include "core/MediaCopy.h"
#include "core/ProjectSave.h"
#include "core/StateStore.h"
#include "graphics/Renderer.h"
#include "live/StreamMonitor.h"
#include "media/MediaEngine.h"
#include "remote/ControlServer.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamKeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace tvx {

AppController::AppController() : AppController(Services{}) {}

AppController::AppController(Services services, QObject *parent)
    : QObject(parent),
      scheduler_(services.scheduler ? services.scheduler : &Scheduler::main()),
      confirmHandler_(std::move(services.confirm)),
      stateStore_(std::make_unique<StateStore>(services.stateFile.isEmpty() ? StateStore::defaultPath()
                                                                             : services.stateFile)),
      saver_(*scheduler_, this, [this] { writeStateNow(true); })
{
    connect(stateStore_.get(), &StateStore::writeFinished, this, &AppController::onStateWritten);

    // Engines first, in the order the rest relies on; the stored fields have
    // their initial values already and no observer has run.
    renderer_ = std::make_unique<Renderer>(services.clock ? *services.clock : MediaClock::system());
    // The renderer draws a missing picture as absent and names each path
    // once, from whichever thread drew it; the operator hears of it here.
    QPointer<AppController> self(this);
    renderer_->setImageProblemHandler([self](const QString &path, const QString &reason) {
        QMetaObject::invokeMethod(qApp, [self, path, reason] {
            if (self)
                self->tellOperator(QStringLiteral("Não foi possível ler a imagem %1: %2").arg(path, reason));
        }, Qt::QueuedConnection);
    });
    mediaEngine_ = std::make_unique<MediaEngine>();
    monitorOutput_ = std::make_unique<MonitorOutput>();
    streamMonitor_ = std::make_unique<StreamMonitor>();
    readStreamKeys();
    webSource_ = std::make_unique<WebSource>();
    wallClock_ = std::move(services.wallClock);
    if (!services.soundBoard)
        ownSoundBoard_ = std::make_unique<SoundBoard>();
    SoundBoard *board = services.soundBoard ? services.soundBoard : ownSoundBoard_.get();
    soundBoard_ = board;
    playSound = [board](const QString &path, double volume) { return board->play(path, volume); };

    loadStartupState();
    loading_ = false;

    setupMedia();
    setupChurch();
    setupStream();
    restartControl();
    loadProjectPrefs();
    refreshDevices();
    refreshDisplays();

    startPeriodic(1.0, &AppController::updateStats);
    startPeriodic(2.0, &AppController::checkLinkedSheet);
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved,
                        &QGuiApplication::primaryScreenChanged})
        connect(qGuiApp, signal, this, [this] { refreshDisplays(); });
    // A connected screen whose resolution changes is described again (its label shows the size).
    const auto watchScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { refreshDisplays(); });
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, watchScreen);

    // Saves asked for by the listings above still write, but a fresh start
    // never shows unsaved project changes.
    project_.setDirty(false);
}

AppController::~AppController()
{
    // The output threads read the renderer and the engine, which go first.
    if (screenOutput_.running())
        screenOutput_.stop();
    if (sdi_.running())
        DeckLinkOutput::stop();
    if (ownSoundBoard_)
        ownSoundBoard_->stop();
}

void AppController::readStreamKeys()
{
    QString problem;
    streamKeys_ = StreamKeys::load(&problem);
    if (!problem.isEmpty())
        tellOperator(problem);
}

void AppController::tellOperator(const QString &message)
{
    const std::optional<QString> shown = errorMessage();
    setErrorMessage(shown ? *shown + QStringLiteral("\n\n") + message : message);
}

// What the tolerant reading of the state file changed (a value reset,
// dropped or brought into range), in one message; a long list is cut short.
QString AppController::startupCorrections(const QStringList &reasons)
{
    constexpr qsizetype kShown = 12;
    QStringList lines;
    for (qsizetype i = 0; i < std::min(kShown, reasons.size()); ++i)
        lines << QStringLiteral("• ") + reasons[i];
    if (reasons.size() > kShown)
        lines << QStringLiteral("• … e mais %1").arg(reasons.size() - kShown);
    return QStringLiteral("Alguns valores do arquivo de estado não puderam ser usados como estavam e foram "
                          "corrigidos:\n")
           + lines.join(u'\n');
}

// An unreadable state file is set aside, never overwritten, and the operator
// is told; the default show starts either way.
void AppController::loadStartupState()
{
    SavedState state;
    const StateStore::ReadResult file = stateStore_->read();
    if (file.exists) {
        json::Issues issues;
        std::optional<SavedState> decoded;
        if (file.readable)
            decoded = SavedState::decode(file.bytes, &issues);
        if (decoded) {
            state = std::move(*decoded);
            if (!issues.empty())
                tellOperator(startupCorrections(issues.reasons));
        } else {
            const QString told = stateStore_->setAside();
            qWarning().noquote() << told << file.error << issues.reasons.join(QStringLiteral("; "));
            tellOperator(told);
        }
    }
    apply(state);
}

void AppController::startPeriodic(double period, void (AppController::*operation)())
{
    // Holds the controller weakly through the scheduler's guard: the task ends
    // with it.
    scheduler_->after(period, this, [this, period, operation] {
        (this->*operation)();
        startPeriodic(period, operation);
    });
}

void AppController::shutdown()
{
    // A project save still copying its media ends here, leaving no copies and
    // the project file as it was; the state file is written below all the same.
    if (abandonMediaCopy(*this))
        tellOperator(ProjectSave::cancelledMessage());
    if (sdi_.running())
        DeckLinkOutput::stop();
    if (screen_.running())
        screenOutput_.stop();
    mediaEngine_->stop();
    cancelHolyrics();
    soundBoard_->stop();
    shutdownStream();
    stopControl();
    // The last write: there is no next change to try again, so a failure
    // says what is lost and where the file is, even when told before.
    disconnect(stateStore_.get(), &StateStore::writeFinished, this, &AppController::onStateWritten);
    saver_.cancelPending();
    QString error;
    if (!stateStore_->writeNow(currentState().encodeCompact(), &error)) {
        qWarning().noquote() << "estado.json:" << error;
        tellOperator(QStringLiteral("Não foi possível salvar as mudanças feitas nesta sessão: %1. "
                                    "O arquivo de estado fica em %2.")
                         .arg(error, stateStore_->path()));
    }
}

StreamEngine &AppController::streamEngine()
{
    if (!streamEngine_)
        streamEngine_ = std::make_unique<StreamEngine>(*renderer_);
    return *streamEngine_;
}

bool AppController::confirm(const QString &title, const QString &message)
{
    if (confirmHandler_)
        return confirmHandler_(title, message);
    QMessageBox box(QMessageBox::Question, title, title, QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(message);
    // One role for both keeps them in this order on every desktop.
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::ActionRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

// ---- on-air writes ------------------------------------------------------

void AppController::writeOnAir(const std::function<void(GraphicsState &)> &change)
{
    renderer_->write(change);
}

void AppController::forgetImage(const QString &path)
{
    renderer_->reloadImage(path);
}

// ---- the whole application's fields --------------------------------------

void AppController::setErrorMessage(const std::optional<QString> &value)
{
    errorMessage_ = value;
    publish(&AppController::errorMessageChanged);
}

void AppController::setPreviewMode(const PreviewMode &value)
{
    previewMode_ = value;
    publish(&AppController::previewChanged);
}

// ---- lookups --------------------------------------------------------------

namespace {
template <typename List>
std::optional<int> indexOf(const List &list, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == *id)
            return int(i);
    return std::nullopt;
}
} // namespace

std::optional<int> AppController::selectedItemIndex() const { return indexOf(lowerThirds_.rundown(), lowerThirds_.selection()); }

std::optional<LowerThird> AppController::onAirItem() const
{
    const auto index = indexOf(lowerThirds_.rundown(), lowerThirds_.onAirID());
    if (!index)
        return std::nullopt;
    return lowerThirds_.rundown()[size_t(*index)];
}

std::optional<int> AppController::editingStyleIndex() const { return indexOf(lowerThirds_.styles(), lowerThirds_.editingStyleID()); }

LTStyle AppController::style(const LowerThird &item) const
{
    if (const auto own = indexOf(lowerThirds_.styles(), item.styleID))
        return lowerThirds_.styles()[size_t(*own)];
    if (const auto fallback = indexOf(lowerThirds_.styles(), lowerThirds_.defaultStyleID()))
        return lowerThirds_.styles()[size_t(*fallback)];
    if (!lowerThirds_.styles().empty())
        return lowerThirds_.styles().front();
    return LTStyle();
}

void AppController::syncOnAir()
{
    if (loading_)
        return;
    const std::optional<LowerThird> item = onAirItem();
    if (!item)
        return;
    // Resolved before the renderer's lock is taken.
    const LTStyle look = style(*item);
    writeOnAir([&](GraphicsState &s) {
        s.lowerTitle = item->title;
        s.lowerSubtitle = item->subtitle;
        s.lowerStyle = look;
    });
}

} // namespace tvx
