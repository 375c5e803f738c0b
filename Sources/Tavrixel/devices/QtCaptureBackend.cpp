// Cameras and audio inputs through Qt Multimedia. Each open device lives on
// a worker thread of its own with its own event loop.
#include "devices/CaptureBackend.h"

#include "core/SoundPriority.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#include <functional>
#include <memory>

namespace tvx {

namespace {

// Runs `make` on a new worker thread and keeps what it made there until the
// session is destroyed; `teardown` runs on the same thread before it ends.
class WorkerSession final : public CaptureSession {
public:
    // The context is created without a parent because Qt cannot move an object that has one to
    // another thread. It then anchors everything the session makes on the worker.
    explicit WorkerSession(const QString &threadName)
    {
        thread_.setObjectName(threadName);
        thread_.start(QThread::TimeCriticalPriority);
        context_ = new QObject;
        context_->moveToThread(&thread_);
    }
    ~WorkerSession() override
    {
        // Teardown and deletion run on the worker, since the context's children belong to that
        // thread. Only then may the loop quit, because run() needs it alive, and wait() must
        // return before the QThread member is destroyed.
        run([this] {
            if (teardown_)
                teardown_();
            delete context_;
        });
        thread_.quit();
        thread_.wait();
    }
    void run(const std::function<void()> &work)
    {
        // Blocks until the worker has finished the work, so callers may capture locals by
        // reference. Calling it on the worker itself would deadlock.
        QMetaObject::invokeMethod(context_, work, Qt::BlockingQueuedConnection);
    }
    QObject *context() const { return context_; }
    void setTeardown(std::function<void()> teardown) { teardown_ = std::move(teardown); }

private:
    QThread thread_;
    QObject *context_ = nullptr;
    std::function<void()> teardown_;
};

// Ids are compared after the same UTF-8 decoding that the device lists use, so an id from those
// lists matches. Empty when the device is not present.
template <typename Device>
std::optional<Device> findDevice(const QList<Device> &devices, const QString &id)
{
    for (const Device &d : devices)
        if (QString::fromUtf8(d.id()) == id)
            return d;
    return std::nullopt;
}

// The largest format of the wanted size, else the largest the camera has.
QCameraFormat chooseFormat(const QCameraDevice &device, bool uhd)
{
    const QList<QCameraFormat> formats = device.videoFormats();
    // With uhd set, 3840x2160 is tried before 1920x1080. The first listed format of a size is
    // taken, whatever its frame rate.
    for (const QSize wanted : {uhd ? QSize(3840, 2160) : QSize(1920, 1080), QSize(1920, 1080)})
        for (const QCameraFormat &f : formats)
            if (f.resolution() == wanted)
                return f;
    QCameraFormat best;
    // Compares pixel counts: 1280x720 (921600) beats 640x480 (307200), and a tie keeps the earlier
    // one. An empty list gives a null format.
    for (const QCameraFormat &f : formats)
        if (best.isNull() || f.resolution().width() * f.resolution().height() >
                                 best.resolution().width() * best.resolution().height())
            best = f;
    return best;
}

// Both open functions block the caller until the device is set up on its worker. The handlers are
// then called on that worker, so they must not destroy the session: its destructor would wait for
// the very thread it runs on.
class QtCaptureBackend final : public CaptureBackend {
public:
    std::vector<CaptureDeviceInfo> videoDevices() override
    {
        std::vector<CaptureDeviceInfo> list;
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            list.push_back({QString::fromUtf8(d.id()), d.description(), CaptureDeviceInfo::Kind::video});
        return list;
    }

    std::vector<CaptureDeviceInfo> audioDevices() override
    {
        std::vector<CaptureDeviceInfo> list;
        for (const QAudioDevice &d : QMediaDevices::audioInputs())
            list.push_back({QString::fromUtf8(d.id()), d.description(), CaptureDeviceInfo::Kind::audio,
                            d.preferredFormat().channelCount()});
        return list;
    }

    std::unique_ptr<CaptureSession> openCamera(const QString &id, bool uhd, PictureHandler onPicture,
                                               LostHandler onLost, QString *error) override
    {
        const auto device = findDevice(QMediaDevices::videoInputs(), id);
        // An unknown id returns null and leaves *error untouched; only a failure to open fills it.
        if (!device)
            return nullptr;
        auto session = std::make_unique<WorkerSession>(QStringLiteral("tavrixel.capture.video"));
        QString failure;
        session->run([&, s = session.get()] {
            auto *camera = new QCamera(*device, s->context());
            auto *capture = new QMediaCaptureSession(s->context());
            auto *sink = new QVideoSink(s->context());
            const QCameraFormat format = chooseFormat(*device, uhd);
            // Without a chosen format the camera keeps its own default.
            if (!format.isNull())
                camera->setCameraFormat(format);
            capture->setCamera(camera);
            capture->setVideoSink(sink);
            // The handlers are captured by copy, since these connections outlive the call, while
            // the outer lambda may use references because run() blocks.
            QObject::connect(sink, &QVideoSink::videoFrameChanged, s->context(), [onPicture](const QVideoFrame &f) {
                // Converted once, here, to the slot's BGRA.
                const QImage image = f.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                if (!image.isNull())
                    onPicture(image);
            });
            QObject::connect(camera, &QCamera::errorOccurred, s->context(), [onLost] { onLost(); });
            auto *devices = new QMediaDevices(s->context());
            // Fires for a change to any camera, so the list is searched for this one. Together
            // with the error signal it can report the loss more than once.
            QObject::connect(devices, &QMediaDevices::videoInputsChanged, s->context(), [id, onLost] {
                if (!findDevice(QMediaDevices::videoInputs(), id))
                    onLost();
            });
            camera->start();
            // Catches only errors already known when start() returns; later ones arrive through
            // errorOccurred.
            if (camera->error() != QCamera::NoError)
                failure = camera->errorString();
            s->setTeardown([camera] { camera->stop(); });
        });
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            // Dropping the session here runs its teardown and ends the thread before the caller
            // gets null.
            return nullptr;
        }
        return session;
    }

    std::unique_ptr<CaptureSession> openAudio(const QString &id, AudioHandler onAudio, LostHandler onLost,
                                              QString *error) override
    {
        const auto device = findDevice(QMediaDevices::audioInputs(), id);
        if (!device)
            return nullptr;
        auto session = std::make_unique<WorkerSession>(QStringLiteral("tavrixel.capture.audio"));
        QString failure;
        session->run([&, s = session.get()] {
            QAudioFormat format;
            format.setSampleRate(48000);
            format.setSampleFormat(QAudioFormat::Float);
            // Asks for the device's own channel count within 1 to 8: a 32-channel interface is
            // opened with 8, a reported 0 becomes 1.
            format.setChannelCount(qBound(1, device->preferredFormat().channelCount(), 8));
            auto *source = new QAudioSource(*device, format, s->context());
            // 5 ms: every buffer waits this long before it is handed over,
            // and the headphones hear it that much later. The thread runs at
            // the headphones' priority, or a loaded machine leaves the short
            // queue behind it empty.
            source->setBufferSize(48000 * 4 * format.channelCount() / 200);
            raiseToSoundPriority();
            // The returned device belongs to the source and must not be deleted here.
            QIODevice *io = source->start();
            if (!io || source->error() != QAudio::NoError) {
                failure = QStringLiteral("Não foi possível abrir a entrada de áudio");
                // No teardown is set yet, but the source is still deleted with the context when
                // the session goes.
                return;
            }
            // PulseAudio moves a stream whose input went away to the default
            // input, and Qt follows without a word: the device is looked up
            // before every buffer, and from the first one without it the
            // capture stops, so another microphone never speaks under this name.
            auto gone = std::make_shared<bool>(false);
            // Shared by the state, device list and buffer checks below, so onLost runs at most
            // once. The flag is set before stop(), which can itself emit stateChanged and come
            // back in here.
            const auto lose = [source, onLost, gone] {
                if (*gone)
                    return;
                *gone = true;
                source->stop();
                onLost();
            };
            QObject::connect(source, &QAudioSource::stateChanged, s->context(), [source, lose] {
                // State changes without an error, such as going idle, are not a loss.
                if (source->error() != QAudio::NoError)
                    lose();
            });
            auto *devices = new QMediaDevices(s->context());
            QObject::connect(devices, &QMediaDevices::audioInputsChanged, s->context(), [id, lose] {
                if (!findDevice(QMediaDevices::audioInputs(), id))
                    lose();
            });
            const QAudioFormat got = source->format();
            QObject::connect(io, &QIODevice::readyRead, s->context(), [io, got, onAudio, id, lose, gone] {
                // Read before the checks, so the data is taken from the queue even when it is then
                // dropped.
                const QByteArray bytes = io->readAll();
                if (*gone)
                    return;
                if (!findDevice(QMediaDevices::audioInputs(), id)) {
                    lose();
                    return;
                }
                const int frameBytes = got.bytesPerFrame();
                // Less than one whole frame is dropped.
                if (frameBytes < 1 || bytes.size() < frameBytes)
                    return;
                AudioPacket packet;
                packet.sampleRate = got.sampleRate();
                packet.channelsPerFrame = got.channelCount();
                packet.isFloat = got.sampleFormat() == QAudioFormat::Float;
                packet.bitsPerChannel = got.bytesPerSample() * 8;
                // Whole frames only: 1924 bytes at 8 bytes per frame give 240, and the last 4
                // bytes are not counted.
                packet.frames = int(bytes.size() / frameBytes);
                // One interleaved buffer that points into bytes, valid only during the onAudio
                // call; a handler that needs the samples later must copy them.
                packet.buffers = {bytes.constData()};
                onAudio(packet);
            });
            s->setTeardown([source] { source->stop(); });
        });
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            return nullptr;
        }
        return session;
    }
};

} // namespace

std::shared_ptr<CaptureBackend> CaptureBackend::system()
{
    // Created once, on first use, and held through a heap object that is never deleted, so the
    // backend is not destroyed among the other statics at program exit.
    static const std::shared_ptr<CaptureBackend> &backend =
        *new std::shared_ptr<CaptureBackend>(std::make_shared<QtCaptureBackend>());
    return backend;
}

} // namespace tvx
