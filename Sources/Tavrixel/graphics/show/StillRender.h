#pragma once

#include "football/Match.h"
#include "graphics/renderer/GraphicsState.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QStringList>

#include <optional>

namespace tvx {

class Renderer;
struct SavedState;

// One picture of a graphics state at one moment, as `tavrixel-render` makes
// it: a reviewer's look at any layer without the application.
struct StillRequest {
    GraphicsState state;
    QSize size{1920, 1080};
    double time = 10;      // media-clock seconds
    QDateTime wallTime;    // what the clock shows; now when invalid
    QString output;        // PNG path
    QString mediaPicture;  // picture file shown as the media player's, if any
};

// What to put on air from a saved show. Every layer switched on fades in
// from media-clock time 0 over the show's transition, so `time` picks the
// moment of its motion.
struct StillTake {
    std::optional<int> item;  // rundown item, counted from 1
    bool crawl = false;
    bool clock = false;
    bool logo = false;
    bool scorebug = false;  // the saved match's scorebug
    bool goal = false;      // the home side's goal, in the match's goal style, from time 0
    std::optional<SportsPanel> panel;  // the saved match's full-screen panel
    // Church layers, in the saved church look.
    std::optional<QString> lyrics;  // the slide's text, lines split by "\n"
    QString lyricsTitle;
    std::optional<int> verse;        // verse card, counted from 1
    std::optional<double> countdown; // seconds left at the wall time
    bool announcements = false;      // the rotation from its first card
    bool offering = false;           // in the saved layout, the PIX QR built as on air
    bool ticker = false;    // the line-up ticker of the saved match
    // The banner of the match's event, counted from 1; with `goal` it comes
    // in when the goal style brings it.
    std::optional<int> banner;
    // Media layers, in the saved media settings.
    bool media = false;     // the media picture layer (its picture comes with the request)
    bool lframe = false;
    bool sponsors = false;  // the rotation from its first logo
    std::optional<double> breakEnd;  // media-clock time a commercial break ends; its countdown with the picture
};

// The graphics state of a saved show with the chosen layers on air; the
// style of the taken item is found as the controller finds it.
// The countdown's end is measured from `wall`.
GraphicsState stateFromSaved(const SavedState &saved, const StillTake &take, const QDateTime &wall = {});

// The request the command line describes; none with the reason in `error`.
std::optional<StillRequest> stillRequest(const QStringList &arguments, QString *error);

// The picture: transparent, premultiplied, drawn with the renderer's draw pass.
QImage renderStill(Renderer &renderer, const StillRequest &request);

QString stillUsage();

} // namespace tvx
