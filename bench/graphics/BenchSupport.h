#pragma once

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// The Qt application the renderer needs (fonts), made once per program and
// never destroyed: taken down among the program's globals, after Qt's
// per-thread storage has gone, it crashes at exit.
inline void ensureGuiApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

// The whole program of a drawing bench, under a Qt application on main's
// stack: it goes before the program's statics do (a static one outlives Qt's
// thread storage and crashes at exit).
inline int runDrawingBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The q-quantile (0...1) of a list of durations.
inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
    return values[i];
}
