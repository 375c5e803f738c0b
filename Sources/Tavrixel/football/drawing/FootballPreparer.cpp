/*
 * Draws panels and goal animations into throwaway pictures ahead of time, so that what the
 * renderer caches is ready when they go on air. The prepare functions do the drawing on the
 * calling thread; FootballPreparer runs them on its worker. Each kind of request has one slot,
 * written by the caller and emptied by the worker, both under lock_.
 */
#include "football/drawing/FootballPreparer.h"

#include "football/SportsState.h"
#include "football/drawing/SportsLayers.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <QImage>
#include <QPainter>

#include <initializer_list>
#include <utility>

namespace tvx {

namespace {

// Runs `draw` once per moment on a cleared scratch picture of `size`,
// painted as the draw pass paints.
template <typename Draw>
void drawScratch(Renderer &renderer, QSize size, std::initializer_list<double> moments, Draw &&draw)
{
    if (size.isEmpty())
        return;
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    for (double moment : moments) {
        scratch.fill(Qt::transparent);
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        // The design scale comes from the height, 1080 lines being 1, so a picture 2160 high gets
        // 2.
        DrawContext dc{painter, double(size.width()), double(size.height()), size.height() / 1080.0, moment, {},
                       renderer};
        draw(dc, moment);
    }
}

} // namespace

void prepareSportsPanel(Renderer &renderer, const Match &match, SportsPanel panel, QSize size)
{
    // Rising, the card is drawn from its own picture under a growing scale;
    // standing, from one at the output's size: both are kept.
    drawScratch(renderer, size, {0.2, 0.6, 1.0},
                [&](DrawContext &dc, double a) { drawPlacedPanel(dc, match, panel, a, 2); });
}

void prepareGoalAnimation(Renderer &renderer, const Match &match, Side side, QSize size)
{
    GraphicsState state;
    SportsState &sports = state.edit<SportsState>();
    // Points at `match` without owning it: the empty owner means nothing is deleted here. The
    // caller must keep the match alive until this function returns.
    sports.match = std::shared_ptr<const Match>(std::shared_ptr<const Match>(), &match);
    sports.goalAnimStart = 0;
    sports.goalAnimSide = side;
    // At 2 s the glow, the crest, every letter at rest and the name are all shown.
    drawScratch(renderer, size, {2.0}, [&](DrawContext &dc, double) { drawGoalAnimation(dc, state); });
}

FootballPreparer::FootballPreparer(Renderer &renderer)
    : renderer_(renderer), worker_(QStringLiteral("tavrixel.prepara"), SerialWorker::Home::qtPool)
{
}

FootballPreparer::~FootballPreparer()
{
    // Jobs still queued find their slot empty and return at once. The lock waits only for a slot
    // being handled, not for a drawing in progress.
    std::lock_guard guard(lock_);
    panel_.reset();
    goal_.reset();
}

void FootballPreparer::preparePanel(std::shared_ptr<const Match> match, SportsPanel panel, std::vector<QSize> sizes)
{
    post(panel_, Job{std::move(match), panel, Side::home, std::move(sizes)});
}

void FootballPreparer::prepareGoal(std::shared_ptr<const Match> match, Side side, std::vector<QSize> sizes)
{
    post(goal_, Job{std::move(match), std::nullopt, side, std::move(sizes)});
}

void FootballPreparer::post(std::optional<Job> &slot, Job job)
{
    if (!job.match)
        return;
    {
        std::lock_guard guard(lock_);
        slot = std::move(job);
    }
    // The job holds a reference to the slot, so the slot must be a member that outlives worker_'s
    // jobs. After two quick requests the first job to run may take the newer one, and the second
    // then finds nothing.
    worker_.post([this, &slot] {
        std::optional<Job> taken;
        {
            // The request is moved out under the lock and drawn after its release, so a new one
            // can be filed while the drawing goes on.
            std::lock_guard guard(lock_);
            taken = std::exchange(slot, std::nullopt);
        }
        if (!taken)
            return;
        for (QSize size : taken->sizes) {
            if (taken->panel)
                prepareSportsPanel(renderer_, *taken->match, *taken->panel, size);
            else
                prepareGoalAnimation(renderer_, *taken->match, taken->side, size);
        }
    });
}

void FootballPreparer::wait()
{
    worker_.waitIdle();
}

} // namespace tvx
