/*
 * Times turning a SavedState into bytes and back, and copying one, for two shows: one with many
 * small records and one with very long texts. Each benchmark builds its show, or the encoded bytes
 * it will read, before the timing loop, so only the encode, the decode or the copy is measured.
 * Both decoders read what encodeCompact wrote, so their input changes whenever that encoder does.
 * Results pass through DoNotOptimize, which keeps the compiler from dropping work whose result is
 * not used.
 */
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "MegabyteShow.h"
#include "core/show/SavedState.h"

using namespace tvx;

namespace {

// A large show: 1,000 rundown items spread over 50 styles.
SavedState largeShow()
{
    SavedState s;
    // Cleared so that the show has exactly 50 styles, whatever a new SavedState starts with.
    s.styles.clear();
    for (int i = 0; i < 50; ++i) {
        LTStyle style = LTStyle::presets()[i % 5];
        // Every fifth style is a copy of the same preset, so each needs an id of its own for the
        // rundown items to tell them apart.
        style.id = QUuid::createUuid();
        style.name = QStringLiteral("Estilo %1").arg(i);
        style.logoPath = QStringLiteral("/show/logos/logo-%1.png").arg(i);
        s.styles.push_back(style);
    }
    s.rundown.clear();
    // Item i takes style i % 50: items 3, 53 and 103 share style 3, and each style serves 20
    // items.
    for (int i = 0; i < 1000; ++i)
        s.rundown.push_back(LowerThird{QUuid::createUuid(),
                                       QStringLiteral("Convidado número %1").arg(i),
                                       QStringLiteral("Função do convidado %1").arg(i),
                                       s.styles[i % 50].id});
    s.defaultStyleID = s.styles.front().id;
    s.match.home.name = QStringLiteral("Azul");
    return s;
}

void encodeCompact(benchmark::State &state)
{
    const SavedState show = largeShow();
    for (auto _ : state)
        benchmark::DoNotOptimize(show.encodeCompact());
}

void encodePretty(benchmark::State &state)
{
    const SavedState show = largeShow();
    for (auto _ : state)
        benchmark::DoNotOptimize(show.encodePretty());
}

void decode(benchmark::State &state)
{
    const QByteArray bytes = largeShow().encodeCompact();
    for (auto _ : state) {
        auto read = SavedState::decode(bytes);
        benchmark::DoNotOptimize(read);
    }
    // Total bytes read over all passes, from which the library reports a throughput beside the
    // time.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// The show whose texts are a megabyte each: a save encodes it (on the
// writer's thread) and the start decodes it (on the start-up thread).
SavedState megabyteShow()
{
    SavedState s;
    test::fillWithMegabytes(s);
    return s;
}

void encodeMegabytes(benchmark::State &state)
{
    const SavedState show = megabyteShow();
    for (auto _ : state)
        benchmark::DoNotOptimize(show.encodeCompact());
}

void decodeMegabytes(benchmark::State &state)
{
    const QByteArray bytes = megabyteShow().encodeCompact();
    for (auto _ : state) {
        auto read = SavedState::decode(bytes);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// What a save does on the main thread: the snapshot, sharing the texts.
void snapshotMegabytes(benchmark::State &state)
{
    const SavedState show = megabyteShow();
    for (auto _ : state) {
        // The copy is also destroyed inside the loop, so its release is part of the measured time.
        SavedState snapshot = show;
        benchmark::DoNotOptimize(snapshot);
    }
}

} // namespace

BENCHMARK(encodeMegabytes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(decodeMegabytes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(snapshotMegabytes)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(encodeCompact)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(encodePretty)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(decode)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

TVX_BENCHMARK_MAIN();
