#pragma once

#include "core/SerialWorker.h"
#include "football/Match.h"

#include <QSize>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tvx {

class Renderer;

// Draws a full-screen panel as it enters and as it stands into a scratch
// picture of `size`, on the calling thread, so the renderer's cached pieces
// (glass, pitch, glows, tags, large lines) are there before the panel's
// first frame on air.
void prepareSportsPanel(Renderer &renderer, const Match &match, SportsPanel panel, QSize size);

// The same for the full-screen goal animation of `side`: its glow, crest
// and glowing letters, once per goal, before the frames that show them.
void prepareGoalAnimation(Renderer &renderer, const Match &match, Side side, QSize size);

// Prepares the football graphics on its own thread ("tavrixel.prepara", a
// drawing thread of Qt's pool): the operator's action returns at once and
// no output frame waits for it. A newer request of a kind replaces one of
// that kind not yet started.
class FootballPreparer final {
public:
    explicit FootballPreparer(Renderer &renderer);
    ~FootballPreparer();  // finishes the work under way, drops the rest
    FootballPreparer(const FootballPreparer &) = delete;
    FootballPreparer &operator=(const FootballPreparer &) = delete;

    void preparePanel(std::shared_ptr<const Match> match, SportsPanel panel, std::vector<QSize> sizes);
    void prepareGoal(std::shared_ptr<const Match> match, Side side, std::vector<QSize> sizes);
    // Waits until every request so far is done.
    void wait();

private:
    struct Job {
        std::shared_ptr<const Match> match;
        std::optional<SportsPanel> panel;  // none: the goal of `side`
        Side side = Side::home;
        std::vector<QSize> sizes;
    };
    void post(std::optional<Job> &slot, Job job);

    Renderer &renderer_;
    std::mutex lock_;
    std::optional<Job> panel_;  // guarded by lock_
    std::optional<Job> goal_;   // guarded by lock_
    SerialWorker worker_;       // last: its jobs use the fields above
};

} // namespace tvx
