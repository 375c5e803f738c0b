/*
 * Plays a synthetic source into a frame slot and, when a mixer is given, a tone into that mixer.
 * One worker thread does both: start() launches run(), which draws a numbered picture per period,
 * then pushes the audio that real time has called for since the last push. stop() raises an atomic
 * flag and joins. A later start() begins again at frame 0 with a new time origin.
 */
#include "streaming/TestSource.h"

#include "devices/FrameSlot.h"
#include "audio/AudioMixer.h"

#include <QPainter>

#include <chrono>
#include <cmath>
#include <numbers>

#include <pthread.h>

namespace tvx {

TestSource::TestSource(int width, int height, int fps, AudioMixer *mixer, QString audioKey)
    : width_(width), height_(height), fps_(std::max(fps, 1)), mixer_(mixer), audioKey_(std::move(audioKey)),
      slot_(std::make_shared<FrameSlot>())
{
}

TestSource::~TestSource() { stop(); }

void TestSource::start()
{
    // A second start() while the thread is held does nothing, since assigning to a joinable
    // std::thread would terminate the program.
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void TestSource::stop()
{
    // The flag is read once per frame, so the join can wait for the rest of the current period.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

QImage TestSource::picture(int width, int height, quint64 index)
{
    // The ramp behind is drawn once per size: each frame is a copy of it
    // with the box and the number on top.
    thread_local QImage ramp;
    if (ramp.width() != width || ramp.height() != height) {
        ramp = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&ramp);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(20, 40, 120));
        gradient.setColorAt(1, QColor(200, 120, 30));
        p.fillRect(ramp.rect(), gradient);
    }
    QImage image = ramp.copy();
    QPainter p(&image);
    const int box = std::max(height / 6, 2);
    const int travel = std::max(width - box, 1);
    // The position runs over twice the travel and is folded back, so the box bounces. At 1920 ×
    // 1080 the box is 180 and the travel 1740: frame 217 gives 1736, and frame 218 gives 1744,
    // drawn at 3480 - 1744 = 1736.
    const int x = int((index * 8) % quint64(2 * travel));
    p.fillRect(QRect(x < travel ? x : 2 * travel - x, height / 2 - box / 2, box, box), Qt::white);
    QFont font;
    font.setPixelSize(std::max(height / 8, 8));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width, height / 3), Qt::AlignCenter, QString::number(index));
    return image;
}

void TestSource::run()
{
    pthread_setname_np(pthread_self(), "tavrixel.teste");
    using Clock = std::chrono::steady_clock;
    const auto origin = Clock::now();
    const auto period = std::chrono::nanoseconds(1000000000LL / fps_);
    quint64 frames = 0;
    qint64 samples = 0; // 48 kHz samples pushed so far
    double phase = 0;
    while (!stopping_) {
        // Counted from the origin, so sleep errors do not add up. After a stall the due times lie
        // in the past and frames follow without sleeping until caught up.
        const auto due = origin + period * frames;
        std::this_thread::sleep_until(due);
        slot_->set(picture(width_, height_, frames));
        ++frames;
        if (mixer_) {
            const qint64 owed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin).count() * 48 / 1000 - samples;
            if (owed > 0) {
                std::vector<float> tone(static_cast<size_t>(owed));
                for (float &s : tone) {
                    s = kLevel * float(std::sin(phase));
                    // The phase carries over between pushes, so the sine has no jump at their
                    // borders.
                    phase = std::fmod(phase + 2 * std::numbers::pi * 1000.0 / 48000.0, 2 * std::numbers::pi);
                }
                mixer_->push(audioKey_, {tone, tone});
                samples += owed;
            }
        }
    }
}

} // namespace tvx
