#pragma once

#include "controller/ControlState.h"
#include "controller/DomainServices.h"
#include "remote/ControlAccess.h"
#include "remote/ControlServer.h"
#include "remote/LiveStateRevisions.h"
#include "remote/RemoteAction.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tvx {

class JsonEntries;

// The remote control: the server's life, the PIN, the routes, the dispatcher
// of the remote actions and the live-state document. It names no domain:
// each one registers its table of actions and its entries of the document,
// and the order the tables are registered in is the protocol's order.
// Everything here runs on the main thread, but a state poll, answered on the
// server's thread from the document last published (answerAtOnce).
class ControlController final : public QObject {
    Q_OBJECT
public:
    // The stream's switches behind the remote's own forms of going on and
    // off air, which a phone turns with two taps instead of a dialog.
    struct Switches {
        std::function<bool()> live;
        std::function<bool()> recording;
        std::function<bool()> pipelineOn;
        std::function<void()> goLive;
        std::function<std::optional<QString>()> goLiveNeeds;  // none when it can start
        std::function<void()> stopLive;  // without asking
        std::function<void()> startRecording;
        std::function<void()> stopRecording;
        std::function<void()> startPipeline;
        std::function<void()> stopPipeline;  // asks while live or recording
    };
    // A domain's entries of the live-state document, at `now`.
    using LiveStateWriter = std::function<void(JsonEntries &document, const QDateTime &now)>;

    ControlController(const DomainServices &services, Switches switches);
    ~ControlController() override;

    ControlState &state() { return state_; }
    const ControlState &state() const { return state_; }

    // ---- actions ----------------------------------------------------------
    // Its own rows: the two-tap stops and the sources switch.
    const RemoteActionTable &remoteActions() const { return own_; }
    // Its "Geral" rows: the page the window shows, and clearing every graphic.
    const RemoteActionTable &generalActions() const { return general_; }
    // What "Limpar tudo" runs: every domain's graphics off air.
    std::function<void()> clearAll;
    // Adds a domain's rows after those registered before; an id registered
    // twice is a fault of the program.
    void registerActions(const RemoteActionTable &table);
    // Every registered row as clients see it, in protocol order.
    std::vector<ControlAction> catalog() const;
    const RemoteAction *findAction(const QString &id) const;

    // How one remote request for an action ended.
    struct Outcome {
        int status = 200;  // 404 unknown id, 400 bad parameter or refused, 409 blocked
        QString reason;    // for 409: why, in the operator's words
        bool ran() const { return status == 200; }
    };
    // Checks the parameters, then runs the action; nothing changed unless it
    // ran. An action that could not do its work tells why in the answer
    // (409), never in a box on the operator's window.
    Outcome dispatch(const QString &id, const QHash<QString, QString> &params);
    // While an action runs, keeps what its operation would tell the operator
    // in the "Atenção" box, as the answer's reason; false at any other time.
    bool holdNotice(const QString &message);
    bool runControl(const QString &id, const QHash<QString, QString> &params) { return dispatch(id, params).ran(); }

    // ---- the live-state document ----------------------------------------
    void registerLiveState(LiveStateWriter writer);
    // Compact JSON with sorted keys; an `extra` entry replaces the
    // document's entry of the same key.
    QByteArray controlStateJSON(const QJsonObject &extra = {});
    QJsonObject controlState() const;
    // The document as a remote request is answered: with its revision, and
    // only the entries changed since revision `since` when that is known.
    QByteArray controlStateAnswer(const QString &since, const QJsonObject &extra = {});
    // One entry as plain text: a text as itself, anything else as its JSON;
    // none for a key the document does not hold.
    std::optional<QByteArray> controlStateValue(const QString &key) const;
    // Builds the document and publishes it for the polls answered at once;
    // the polls that waited for it are answered on a thread of Qt's pool.
    void publishState();
    // The oldest published document a poll is answered with: one published
    // before waits for the next, which it asks the main thread for, so a
    // client polling seldom never reads a state long gone.
    static constexpr std::chrono::milliseconds freshFor{1'000};
    // A poll answered from a document older than this asks for a new one.
    static constexpr std::chrono::milliseconds republishAfter{100};

    // ---- the server ---------------------------------------------------------
    // The "/api/meters" document; set once by the application.
    void setMeters(std::function<QByteArray()> meters) { meters_ = std::move(meters); }
    // (Re)starts listening from the stored settings, 0.3 s later.
    void restartControl();
    void stopControl();
    // The program is ending: the server still answers (the state) until it
    // stops, but no request changes the show any more.
    void refuseChanges() { refusingChanges_ = true; }
    bool controlEnabled() const;
    int controlPort() const;  // as stored; listened on clamped to 1024-65535
    QString controlPIN() const { return storedPIN(); }
    // The PIN as stored; safe on any thread.
    static QString storedPIN();
    // Where the key of the phones' tokens is kept.
    static QString tokenKeyPath();
    ControlAccess &access() { return *access_; }
    ControlServer *controlServer() const { return server_.get(); }
    // The custom web panels file in the application data folder.
    static QString panelsPath();
    // Answers one request on the main thread; calls `reply` once before it returns.
    void handleControl(const ControlRequest &request, const ControlReply &reply);
    // The server's handler: a state poll is answered on the server's thread
    // from the document last published, or from the next one when that is
    // over freshFor old; every other request is handed to the main thread's
    // handleControl.
    ControlHandler serverHandler();

    // ---- the page the window shows ------------------------------------------
    // Its stored text, as the window last said; the live-state document's "page".
    const QString &shownPage() const { return shownPage_; }
    void setShownPage(const QString &raw) { shownPage_ = raw; }

signals:
    // A remote "page" action: the window shows that page (its stored text).
    void pageAsked(const QString &raw);

private:
    RemoteActionTable makeOwnActions();
    RemoteActionTable makeGeneralActions();
    void twoTapToggle(bool live);
    // Empties, 3.1 s from now, the stop armings that have run out by then.
    void disarmLater();
    void writeOwnState(JsonEntries &document, const QDateTime &now) const;
    void writeState(JsonEntries &document) const;
    void answerAction(const QString &id, const ControlRequest &request, const ControlReply &reply);
    void tellGuessing();

    DomainServices services_;
    Switches switches_;
    ControlState state_;
    RemoteActionTable own_;
    RemoteActionTable general_;
    RemoteActionTable actions_;
    QHash<QString, size_t> byId_;
    std::optional<QStringList> heldNotices_;  // while an action runs
    std::vector<LiveStateWriter> writers_;
    // Shared with the server's threads, which answer polls from them.
    std::shared_ptr<LiveStateRevisions> revisions_ = std::make_shared<LiveStateRevisions>();
    std::shared_ptr<ControlAccess> access_;
    std::shared_ptr<std::atomic<bool>> republishAsked_ = std::make_shared<std::atomic<bool>>(false);
    std::function<QByteArray()> meters_;
    bool refusingChanges_ = false;
    std::unique_ptr<ControlServer> server_;
    QTimer guessWatch_;
    QString shownPage_ = QStringLiteral("gc");
};

} // namespace tvx
