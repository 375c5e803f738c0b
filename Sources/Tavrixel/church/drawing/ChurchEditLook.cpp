/*
 * Supplies the two steps a live edit needs for the church targets, bundled by churchEditLook. One
 * copies the settings of the edited target from one graphics state to another, the other puts that
 * target on show with a test fade. Both switch on the same EditTarget values, so a new target
 * needs a case in each or it is treated as lyrics.
 */
#include "church/drawing/ChurchEditLook.h"

#include "church/ChurchGraphics.h"
#include "graphics/renderer/GraphicsState.h"

#include <QDateTime>

#include <cmath>

namespace tvx {

QString sampleLyric() { return QStringLiteral("Exemplo de letra na tela\nsegunda linha do refrão"); }

QString sampleVerseReference() { return QStringLiteral("João 3:16"); }

QString sampleVerseText()
{
    return QStringLiteral("Porque Deus amou o mundo de tal maneira que deu o seu Filho unigênito.");
}

namespace {

void freeze(EditTarget which, const GraphicsState &source, GraphicsState &target)
{
    ChurchGraphics &into = target.edit<ChurchGraphics>();
    const ChurchGraphics &from = source.part<ChurchGraphics>();
    // The theme goes along for every target, since all the cards draw with it.
    into.theme = from.theme;
    switch (which) {
    case EditTarget::verse:
        into.versePlacement = from.versePlacement;
        break;
    case EditTarget::announce:
        into.announcements = from.announcements;
        into.announceSeconds = from.announceSeconds;
        into.announcePlacement = from.announcePlacement;
        break;
    case EditTarget::countdown:
        into.countdownSettings = from.countdownSettings;
        break;
    case EditTarget::offering:
        into.offeringSettings = from.offeringSettings;
        into.offeringQR = from.offeringQR;
        break;
    default:
        into.lyricsStyle = from.lyricsStyle;
        break;
    }
}

// A countdown already past gets the end it would have if started now.
void freshCountdownEnd(ChurchGraphics &church, const WallSeconds &wallNow)
{
    // Seconds since the epoch, from the stage's clock when it has one and from the system clock
    // otherwise.
    const double now = wallNow ? wallNow() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    if (church.countdownEnd >= now)
        return;
    // Rounded to the nearest millisecond, because the product can land just below a whole number.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(now * 1000)));
    church.countdownEnd = double(church.countdownSettings.endDate(from).toMSecsSinceEpoch()) / 1000.0;
}

void show(EditTarget which, GraphicsState &state, const EditStage &stage)
{
    const Fade test = editTestFade(stage.testStart, stage.duration);
    ChurchGraphics &church = state.edit<ChurchGraphics>();
    switch (which) {
    case EditTarget::verse:
        church.verse = test;
        // The text alone decides: with an empty text the reference is replaced too, so the two
        // samples always appear as a pair.
        if (church.verseText.isEmpty()) {
            church.verseReference = sampleVerseReference();
            church.verseText = sampleVerseText();
        }
        break;
    case EditTarget::announce:
        church.announce = test;
        restartRotation(church.announceStart, stage);
        break;
    case EditTarget::countdown:
        church.countdown = test;
        freshCountdownEnd(church, stage.wallNow);
        break;
    case EditTarget::offering:
        church.offering = test;
        break;
    default:
        church.lyrics = test;
        // Text that is already there stays, so the style is previewed on the real lyric.
        if (church.lyricsText.isEmpty())
            church.lyricsText = sampleLyric();
        break;
    }
}

} // namespace

EditLook churchEditLook() { return {QStringLiteral("church"), freeze, show}; }

} // namespace tvx
