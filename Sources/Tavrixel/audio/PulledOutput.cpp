/*
 * Plays stereo float sound on one Qt output device from a thread of its own. open() builds the
 * sink and its RenderDevice on that thread; a 5 ms timer there then asks the render callback for
 * as many frames as the sink has room for and writes them interleaved. Opening and closing run on
 * the same thread through anchor_ while the caller waits, so a finished close() means the callback
 * runs no more.
 */
#include "audio/PulledOutput.h"

#include "core/SoundPriority.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace tvx {

// Keeps the device's buffer topped up from the render callback: every few
// milliseconds it renders exactly the room the device has made, so the
// device's own clock sets the pace.
class RenderDevice final : public QObject {
public:
    RenderDevice(QAudioSink *sink, QByteArray deviceID, PulledOutput::Render render, std::function<void()> onGone)
        : sink_(sink), deviceID_(std::move(deviceID)), render_(std::move(render)), onGone_(std::move(onGone))
    {
        // Started without a device to read from, the sink hands back the QIODevice to write to,
        // which the sink owns; it is null when the start failed.
        io_ = sink_->start();
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &RenderDevice::feed);
        timer_.start(5);
    }
    bool ok() const { return io_ != nullptr; }

private:
    bool present() const
    {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        return std::any_of(outputs.begin(), outputs.end(), [&](const QAudioDevice &d) { return d.id() == deviceID_; });
    }

    void feed()
    {
        if (!io_)
            return;
        if (!present()) {
            // Dropped, not drained: what is queued must not play where the server moved it.
            io_ = nullptr;
            timer_.stop();
            sink_->reset();
            sink_->stop();
            // Called last, with the sink already stopped. It runs on the output's thread, so
            // calling close() or open() straight from here would wait for this same thread and
            // never return.
            if (onGone_)
                onGone_();
            return;
        }
        // A frame is two 4-byte floats, 8 bytes: 11520 free bytes ask for 1440 frames, and one
        // pass renders at most 4800 (100 ms).
        const int frames = int(std::min<qint64>(sink_->bytesFree() / 8, 4800));
        if (frames <= 0)
            return;
        left_.resize(size_t(frames));
        right_.resize(size_t(frames));
        interleaved_.resize(size_t(frames) * 2);
        render_(frames, left_.data(), right_.data());
        for (int i = 0; i < frames; ++i) {
            interleaved_[size_t(2 * i)] = left_[size_t(i)];
            interleaved_[size_t(2 * i + 1)] = right_[size_t(i)];
        }
        io_->write(reinterpret_cast<const char *>(interleaved_.data()), qint64(frames) * 8);
    }

    QAudioSink *sink_;
    QByteArray deviceID_;
    PulledOutput::Render render_;
    std::function<void()> onGone_;
    QIODevice *io_ = nullptr;
    QTimer timer_;
    std::vector<float> left_, right_, interleaved_;
};

namespace {

QString errorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("o dispositivo não abriu");
    case QAudio::IOError:
        return QStringLiteral("erro ao enviar o som ao dispositivo");
    case QAudio::UnderrunError:
        return QStringLiteral("o dispositivo ficou sem som");
    case QAudio::FatalError:
        return QStringLiteral("erro grave no sistema de áudio");
    case QAudio::NoError:
        break;
    }
    // Also reached with NoError, when the sink is stopped or gave no QIODevice without naming a
    // cause.
    return QStringLiteral("erro desconhecido");
}

} // namespace

QAudioFormat PulledOutput::format()
{
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

PulledOutput::PulledOutput(const QString &threadName)
{
    thread_.setObjectName(threadName);
    anchor_ = new QObject;
    anchor_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, anchor_, &QObject::deleteLater);
    thread_.start(QThread::TimeCriticalPriority);
    // Queued to anchor_, so the priority is raised for the new thread, not for the caller's.
    QMetaObject::invokeMethod(anchor_, [] { raiseToSoundPriority(); });
}

PulledOutput::~PulledOutput()
{
    // Before quit(): close() waits for work done by the thread's event loop, and would hang once
    // that had ended.
    close();
    thread_.quit();
    thread_.wait();
}

std::optional<QString> PulledOutput::open(const QAudioDevice &device, Render render, std::function<void()> onGone)
{
    close();
    const QAudioFormat format = PulledOutput::format();
    if (!device.isFormatSupported(format))
        return QStringLiteral("formato de áudio inválido");
    std::optional<QString> error;
    QMetaObject::invokeMethod(
        anchor_,
        [&] {
            auto *sink = new QAudioSink(device, format);
            // 30 ms in the sound server (its target length): the headphones
            // hear the microphones late by the whole of it, and 20 ms ran
            // dry at times even on a quiet machine.
            sink->setBufferSize(8 * kRate * 3 / 100);
            auto *source = new RenderDevice(sink, device.id(), std::move(render), std::move(onGone));
            if (!source->ok() || sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
                // The words are taken while the sink still exists, and the feeder goes before the
                // sink it points to.
                error = errorText(sink->error());
                delete source;
                sink->stop();
                delete sink;
                return;
            }
            sink_ = sink;
            device_ = source;
        },
        Qt::BlockingQueuedConnection);
    return error;
}

void PulledOutput::close()
{
    if (!sink_)
        return;
    QMetaObject::invokeMethod(
        anchor_,
        [this] {
            // The feeder first: its timer goes with it, so no feed() can reach a deleted sink.
            delete device_;
            sink_->stop();
            delete sink_;
            sink_ = nullptr;
            device_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
}

} // namespace tvx
