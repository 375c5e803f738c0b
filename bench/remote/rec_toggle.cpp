// A phone's `rec_toggle` starting a recording through the control server,
// with the sources on: how long the answer takes, how long the main thread
// goes without running its events from the request until the recording's
// first picture is encoded (the files open on the engine's opening thread),
// and how long that first picture takes. Each start is stopped before the next.
#include "streaming/StreamEngine.h"

#include "../graphics/BenchSupport.h"
#include "BenchMain.h"
#include "ServedControl.h"

#include <QTemporaryDir>

#include <tuple>
#include <vector>

namespace {

void RecToggleStart(benchmark::State &state)
{
    servedcontrol::ServedApp served(QStringLiteral("rec-toggle"), "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    if (served.port == 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the server does not answer: ") + served.status()));
        return;
    }
    tvx::AppController &app = *served.app;
    QTemporaryDir folder;
    tvx::StreamSettings s = app.stream().settings();
    s.destinations.clear();
    s.recordFolder = folder.path();
    app.stream().setSettings(s);
    tvx::StreamEngine &engine = app.streamController().engine();
    const QByteArray toggle = "POST /api/action/rec_toggle HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    std::vector<double> answers, holds, firstPictures;
    int refused = 0, neverRecorded = 0;
    for (auto _ : state) {
        double held = 0, firstPicture = -1;
        int status = 0;
        double answer = 0;
        servedcontrol::whileRunningEvents(
            [&] {
                QElapsedTimer since;
                since.start();
                std::tie(status, answer) = servedcontrol::ask(served.port, toggle);
                while (since.elapsed() < 20000 && engine.outputStats(tvx::StreamEngine::Output::recordH).encoded == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (engine.outputStats(tvx::StreamEngine::Output::recordH).encoded > 0)
                    firstPicture = since.nsecsElapsed() / 1e6;
            },
            held);
        if (status == 200)
            answers.push_back(answer);
        else
            ++refused;
        if (firstPicture >= 0)
            firstPictures.push_back(firstPicture);
        else
            ++neverRecorded;
        holds.push_back(held);
        app.streamController().stopRecording();
        engine.waitForRecordings(20000);
    }
    state.counters["answer_median_ms"] = quantile(answers, 0.5);
    state.counters["answer_max_ms"] = answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end());
    state.counters["main_held_median_ms"] = quantile(holds, 0.5);
    state.counters["main_held_max_ms"] = *std::max_element(holds.begin(), holds.end());
    state.counters["first_picture_median_ms"] = quantile(firstPictures, 0.5);
    state.counters["refused"] = refused;
    state.counters["never_recorded"] = neverRecorded;
}
BENCHMARK(RecToggleStart)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
