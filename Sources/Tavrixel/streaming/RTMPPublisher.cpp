#include "streaming/RTMPPublisher.h"

#include "streaming/RTMPSocketConnection.h"

namespace tvx {

RTMPPublisher::RTMPPublisher(const QString &name, const RTMPEndpoint &endpoint, const StreamMetadata &meta,
                             bool autoReconnect)
    : name_(name)
{
    loadNetworkMonitor();
    context_ = new QObject;
    host_ = std::make_unique<RTMPSocketHost>(context_);
    session_ = std::make_unique<RTMPSession>(endpoint, meta, autoReconnect, *host_);
    host_->setSession(session_.get());
    session_->onState = [this](const State &state) {
        if (onState)
            onState(state);
    };
    session_->onNeedKeyframe = [this] {
        if (onNeedKeyframe)
            onNeedKeyframe();
    };
    thread_.setObjectName("tavrixel.rtmp." + name);
    context_->moveToThread(&thread_);
    thread_.start();
}

RTMPPublisher::~RTMPPublisher()
{
    // Sockets and timers belong to the thread: end them there.
    QMetaObject::invokeMethod(
        context_,
        [this] {
            session_.reset();
            host_.reset();
            context_->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

template <typename F> void RTMPPublisher::post(F &&work)
{
    QMetaObject::invokeMethod(context_, std::forward<F>(work), Qt::QueuedConnection);
}

void RTMPPublisher::start()
{
    post([this] { session_->start(); });
}

void RTMPPublisher::stop()
{
    post([this] { session_->stop(); });
}

void RTMPPublisher::setAudioConfig(const QByteArray &config)
{
    post([this, config] { session_->setAudioConfig(config); });
}

void RTMPPublisher::sendVideo(const EncodedVideo &frame)
{
    post([this, frame] { session_->writeVideo(frame); });
}

void RTMPPublisher::sendAudio(const QByteArray &frame, qint64 timestamp)
{
    post([this, frame, timestamp] { session_->writeAudio(frame, timestamp); });
}

template <typename F> auto RTMPPublisher::readOnThread(F &&read)
{
    // Called from the publisher's own thread, waiting on it would never end.
    decltype(read()) result;
    const auto type = QThread::currentThread() == &thread_ ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    QMetaObject::invokeMethod(context_, [&] { result = read(); }, type);
    return result;
}

RTMPPublisher::Stats RTMPPublisher::stats()
{
    return readOnThread([this] { return session_->stats(); });
}

std::optional<double> RTMPPublisher::sendLoad()
{
    return readOnThread([this] { return session_->sendLoad(); });
}

} // namespace tvx
