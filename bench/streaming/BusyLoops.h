#pragma once

#include <QProcess>

#include <memory>
#include <vector>

// `count` busy loops while it lives: a machine with its cores taken.
struct BusyLoops {
    std::vector<std::unique_ptr<QProcess>> loops;
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            loops.push_back(std::make_unique<QProcess>());
            loops.back()->start("sh", {"-c", "while :; do :; done"});
        }
    }
    ~BusyLoops()
    {
        for (auto &p : loops) {
            p->kill();
            p->waitForFinished();
        }
    }
};
