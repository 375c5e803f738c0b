#include <gtest/gtest.h>

#include "PrivatePulse.h"
#include "TestSupport.h"
#include "devices/CaptureHub.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <mutex>

using namespace tvx;
using namespace tvx::test;

namespace {

// What one input handed the hub's sink since the last `reset`.
struct Heard {
    std::mutex lock;
    float peak = 0;
    qsizetype samples = 0;
    void reset()
    {
        std::lock_guard guard(lock);
        peak = 0;
        samples = 0;
    }
    void add(const std::vector<std::vector<float>> &channels)
    {
        std::lock_guard guard(lock);
        for (const auto &c : channels)
            for (float v : c)
                peak = std::max(peak, std::abs(v));
        samples += channels.empty() ? 0 : channels.front().size();
    }
    std::pair<float, qsizetype> get()
    {
        std::lock_guard guard(lock);
        return {peak, samples};
    }
};

// A tone played for a long while into one sink.
std::unique_ptr<QProcess> playTone(const QString &sink, double seconds)
{
    auto player = std::make_unique<QProcess>();
    player->start(findProgram(QStringLiteral("pacat")),
                  {"--playback", "-d", sink, "--format=float32le", "--rate=48000", "--channels=1", "--raw"});
    if (!player->waitForStarted())
        return nullptr;
    QByteArray tone(qsizetype(48000 * seconds) * 4, Qt::Uninitialized);
    auto *s = reinterpret_cast<float *>(tone.data());
    for (qsizetype i = 0; i < tone.size() / 4; ++i)
        s[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / 48000.0));
    player->write(tone);
    player->closeWriteChannel();
    return player;
}

} // namespace

// The microphone "Mic" hears the quiet sink T; the system's default input
// "Room" hears a loud tone. Pulling Mic out must leave its channel silent
// (PulseAudio would move the stream to Room), and plugging it back in brings
// Mic itself back.
TEST(AudioInputOnPulseAudio, ALostInputGoesSilentAndComesBackAsItself)
{
    PrivatePulse pulse;
    if (!pulse.start({QStringLiteral("module-null-sink sink_name=T rate=48000"),
                      QStringLiteral("module-remap-source master=T.monitor source_name=Mic"),
                      QStringLiteral("module-remap-source master=S.monitor source_name=Room")})
        || findProgram(QStringLiteral("pacat")).isEmpty() || findProgram(QStringLiteral("pactl")).isEmpty())
        GTEST_SKIP() << "pulseaudio, pacat or pactl is not installed";
    ASSERT_TRUE(pulse.pactl({"set-default-source", "Room"}));
    auto loud = playTone(QStringLiteral("S"), 60);
    ASSERT_TRUE(loud);

    Heard heard;
    std::mutex problemLock;
    QStringList problems;
    CaptureHub hub([&](const QString &key, const std::vector<std::vector<float>> &channels) {
        if (key == QStringLiteral("Mic"))
            heard.add(channels);
    });
    hub.setProblemHandler([&](const QString &text) {
        std::lock_guard guard(problemLock);
        problems << text;
    });
    AudioChannel channel;
    channel.deviceID = QStringLiteral("Mic");
    channel.name = QStringLiteral("Púlpito");
    ASSERT_TRUE(processEventsUntil([&] {
        hub.reconcile({}, {channel});
        return hub.errors().isEmpty();
    }));
    ASSERT_TRUE(processEventsUntil([&] { return heard.get().second > 4800; })) << "Mic is heard";
    EXPECT_LT(heard.get().first, 0.01f) << "and it is quiet";

    const QString modules = pulse.pactl({"list", "short", "modules"}).value_or(QString());
    const QRegularExpression line(QStringLiteral("^(\\d+)\\s+module-remap-source\\s+.*source_name=Mic"),
                                  QRegularExpression::MultilineOption);
    const QString index = line.match(modules).captured(1);
    ASSERT_FALSE(index.isEmpty()) << modules.toStdString();
    heard.reset();
    ASSERT_TRUE(pulse.pactl({"unload-module", index}));
    ASSERT_TRUE(processEventsUntil([&] {
        std::lock_guard guard(problemLock);
        return !problems.isEmpty();
    })) << "the loss is told";
    // Half a second of Room's own sound, timed by its content: had the
    // stream moved there, the tone would have reached the channel by now.
    const auto room = pulse.record(24000, QStringLiteral("Room"));
    ASSERT_EQ(room.size(), 48000u);
    EXPECT_LT(heard.get().first, 0.01f) << "no other input goes on air under Mic's name";
    {
        std::lock_guard guard(problemLock);
        EXPECT_TRUE(problems.front().startsWith(QStringLiteral("Entrada de áudio desconectada")))
            << problems.front().toStdString();
    }

    // Mic returns: the next reconcile opens it again, and its own sound is heard.
    ASSERT_TRUE(pulse.pactl({"load-module", "module-remap-source", "master=T.monitor", "source_name=Mic"}));
    auto own = playTone(QStringLiteral("T"), 60);
    ASSERT_TRUE(own);
    heard.reset();
    EXPECT_TRUE(processEventsUntil([&] {
        hub.reconcile({}, {channel});
        return hub.errors().isEmpty() && heard.get().first > 0.4f;
    })) << "Mic's own tone is heard again";
    hub.stopAll();
    loud->kill();
    own->kill();
    loud->waitForFinished();
    own->waitForFinished();
}
