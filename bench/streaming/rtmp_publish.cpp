// Send-path cost of publishing one 6 Mbit/s 1080p30 stream (with 160 kbit/s
// audio) to two local RTMP destinations, from pre-encoded frames paced in
// real time, and the bytes the publish path holds back when the link is fast.
// The server is nginx with its RTMP module on loopback (skipped without it).

#include "streaming/RTMPPublisher.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <thread>

#include <time.h>

using namespace tvx;
using Clock = std::chrono::steady_clock;

namespace {

// Binding to port 0 makes the system pick an unused port. The socket closes on return, so the
// number is only known to be free at that moment, not reserved.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// CPU seconds used so far by this process's threads whose name starts with `prefix`.
double threadsCpu(const QByteArray &prefix)
{
    double total = 0;
    // The kernel gives thread times in clock ticks; at 100 ticks a second, 250 ticks are 2.5 s.
    const long ticks = sysconf(_SC_CLK_TCK);
    // Only threads alive now are listed, so a difference between two readings needs the same
    // threads running at both.
    for (const QString &tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        // A thread may end between the listing and the open, so a file that cannot be opened is
        // passed over.
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix))
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The thread's name may itself hold spaces or parentheses, so the fields are counted from
        // after the last closing one.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        // after "(comm)": state is field 0, utime 11, stime 12
        total += double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(ticks);
    }
    return total;
}

// Covers the work sendVideo() and sendAudio() do on the calling thread, added to that of the
// publishers' own threads.
double ownThreadCpu()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A private server in a temporary directory. The destructor ends the process before the members
// go, so the directory is removed after nginx has been given up to 3 s to exit.
struct Nginx {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = freePort();

    bool start()
    {
        // Only these two directories are searched, not the PATH.
        const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"});
        if (nginx.isEmpty() || !QFile::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so"))
            return false;
        QFile conf(dir.path() + "/nginx.conf");
        conf.open(QIODevice::WriteOnly);
        // With daemon and master process off, nginx stays the very process QProcess started, so
        // terminate() reaches it; a daemon would detach and outlive the benchmark.
        conf.write(QString("load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\ndaemon off;\nmaster_process off;\n"
                           "pid %1/nginx.pid;\nerror_log %1/error.log;\nevents { worker_connections 64; }\n"
                           "rtmp { access_log off; server { listen 127.0.0.1:%2; chunk_size 4096; application live { live on; } } }\n")
                       .arg(dir.path())
                       .arg(port)
                       .toUtf8());
        // Closing writes out the buffered text before nginx reads the file.
        conf.close();
        process.start(nginx, {"-p", dir.path(), "-c", dir.path() + "/nginx.conf", "-e", dir.path() + "/error.log"});
        if (!process.waitForStarted(5000))
            return false;
        // A started process may not be listening yet, so it is probed until a connection succeeds.
        // With connections refused at once, the 100 tries with 50 ms pauses last about 5 s.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~Nginx()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

void BM_PublishTwoDestinations(benchmark::State &state)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    // All are static because the benchmark function may be called more than once, and there can be
    // only one application.
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    Nginx nginx;
    if (!nginx.start()) {
        state.SkipWithError("nginx with the RTMP module is not available");
        return;
    }
    const double seconds = double(state.range(0));
    const int fps = 30;
    const StreamMetadata meta{1920, 1080, 30, 6000, 160};
    // 6 Mbit/s: a 2 s GOP of one 100 kB keyframe and 59 frames sharing the rest.
    const int perGop = 6000000 / 8 * 2;
    // A GOP is 6000000 / 8 * 2 = 1500000 bytes; without the keyframe, 1400000 / 59 gives 23728
    // bytes for each other frame.
    const int keySize = 100000, interSize = (perGop - keySize) / 59;
    const QByteArray avcC = QByteArray::fromHex("01640028ffe1000a6764002838a4ac5c15000104");
    // The payloads are filler of the right size. For audio, 160 kbit/s is 20000 bytes a second,
    // and 1024 samples at 48 kHz take 21.33 ms: 427 bytes.
    const QByteArray key(keySize, 'K'), inter(interSize, 'P'), aac(427, 'A');

    std::vector<std::unique_ptr<RTMPPublisher>> publishers;
    // Atomic because this thread only sleeps while it waits, running no event loop, so the count
    // is raised from another thread.
    std::atomic<int> published{0};
    for (const char *stream : {"a", "b"}) {
        auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(nginx.port), stream);
        auto p = std::make_unique<RTMPPublisher>(QString("bench") + stream, *endpoint, meta, false);
        // A connection is recognised by how the state's text begins; if that wording changes,
        // published stays 0 and the benchmark is skipped.
        p->onState = [&published](const RTMPPublisherState &s) {
            if (s.text.startsWith("Conectado"))
                ++published;
        };
        p->setAudioConfig(QByteArray::fromHex("1190"));
        p->start();
        publishers.push_back(std::move(p));
    }
    // Waits up to 200 * 25 ms = 5 s for both destinations.
    for (int i = 0; i < 200 && published < 2; ++i)
        QThread::msleep(25);
    if (published < 2) {
        state.SkipWithError("could not publish");
        return;
    }

    // Both maxima scale the buffer figure by 770000, which equals (6000 + 160) * 1000 / 8, the
    // bytes a second of the rates in meta; change them together.
    double maxPendingBytes = 0;
    double maxInFlightFrames = 0;
    quint64 dropped = 0;
    for (auto _ : state) {
        // The starting value to subtract from the same sum after the loop, leaving out the
        // processor time spent connecting.
        const double cpu0 = threadsCpu("tavrixel.rtmp") + ownThreadCpu();
        const auto t0 = Clock::now();
        const int frames = int(seconds * fps);
        int audioIndex = 0;
        for (int n = 0; n < frames; ++n) {
            const qint64 ms = qint64(n) * 1000 / fps;
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
            // What is still waiting from the previous frame, one frame time later.
            for (auto &p : publishers)
                maxPendingBytes = std::max(maxPendingBytes, p->stats().buffer * 3 * 770000);
            // Every 60th frame is a keyframe, starting with the first: 10 in the 600 frames of a
            // 20 s run.
            EncodedVideo frame{n % (2 * fps) == 0 ? key : inter, avcC, n % (2 * fps) == 0, ms};
            for (auto &p : publishers)
                p->sendVideo(frame);
            // Right after the frame was handed to the connection: never more than that frame.
            for (auto &p : publishers)
                maxInFlightFrames = std::max(maxInFlightFrames, p->stats().buffer * 3 * 770000 / double(frame.data.size() + 64));
            // Sends the audio frames due by this picture's time, so sound never runs ahead: at 33
            // ms frame 1 (21 ms) goes out and frame 2 (42 ms) waits. The condition is computed in
            // int, which holds up to index 2097, about 44 s of audio.
            for (; audioIndex * 1024 * 1000 / 48000 <= ms; ++audioIndex)
                for (auto &p : publishers)
                    p->sendAudio(aac, qint64(audioIndex) * 1024 * 1000 / 48000);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = threadsCpu("tavrixel.rtmp") + ownThreadCpu() - cpu0;
        state.SetIterationTime(wall);
        // Covers both destinations together: 0.4 s of processor time over 20 s is 2 percent.
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / seconds;
        state.counters["media_seconds"] = seconds;
    }
    for (auto &p : publishers)
        dropped += p->stats().dropped;
    state.counters["max_pending_bytes"] = maxPendingBytes;
    // Uses the mean frame, 1500000 / 60 = 25000 bytes, so 50000 bytes pending count as 2 frames;
    // max_in_flight_frames uses the size of the frame just sent.
    state.counters["max_pending_frames"] = maxPendingBytes / double(perGop / 60);
    state.counters["max_in_flight_frames"] = maxInFlightFrames;
    state.counters["dropped_frames"] = double(dropped);
    for (auto &p : publishers)
        p->stop();
    // A short pause after the stops, before the publishers and then the server are destroyed.
    QThread::msleep(200);
}

} // namespace

// The argument is the seconds of media sent. As the sending is paced, the reported time stays near
// it and the counters carry the result.
BENCHMARK(BM_PublishTwoDestinations)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

TVX_BENCHMARK_MAIN();
