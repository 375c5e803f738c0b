#pragma once

#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// Ends the threads of Qt's global pool while Qt's globals still stand. A
// thread that drew holds per-thread data of Qt's (QThreadStorage) and of
// ours (the typeset lines); ended by the pool's own static destructor, after
// that storage has gone, it crashes the program once its figures are
// printed. The application a bench makes is never destroyed, which would
// otherwise end them in time. A thread still busy after half a minute (a
// worker left running) fails the run rather than hanging it.
inline int endPoolThreads()
{
    if (QThreadPool::globalInstance()->waitForDone(30000))
        return 0;
    std::fflush(stdout);
    std::fputs("a thread of Qt's pool still runs at the end\n", stderr);
    std::_Exit(3);
}

// BENCHMARK_MAIN with the pool's threads ended before the program's globals go.
#define TVX_BENCHMARK_MAIN()                                                                                 \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                              \
            return 1;                                                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return endPoolThreads();                                                                             \
    }                                                                                                        \
    int main(int, char **)
