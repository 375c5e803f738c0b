// Stand-ins for the media and church clears that clearAll() calls,
// until those domains bring their own operations: each takes its domain's
// layers off air with the edit-aware write and nothing more. Remove a
// function here when its domain defines it.

#include "core/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/Renderer.h"

namespace tvx {

void AppController::clearMediaGraphics()
{
    const double now = mediaNow();
    const double length = transition_;
    if (mediaOnAir()) {
        ++mediaGeneration;
        setMediaOnAir(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.media.go(0, now, length); });
    }
    if (sponsorsOn()) {
        applyEditIfEditing({EditTarget::sponsors});
        setSponsorsOn(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.sponsors.go(0, now, length); });
    }
    if (lframeOn()) {
        applyEditIfEditing({EditTarget::lframe});
        setLframeOn(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.lframe.go(0, now, length); });
    }
}

void AppController::clearChurch()
{
    setLyricsOn(false);
    setWebOn(false);
    setVerseOnID(std::nullopt);
    ++verseGeneration;
    setCountdownOn(false);
    ++countdownGeneration;
    setAnnounceOn(false);
    setOfferingOn(false);
    const double now = mediaNow();
    const double length = transition_;
    writeOnAir([now, length](GraphicsState &s) {
        for (Fade *f : {&s.church.lyrics, &s.church.web, &s.church.verse, &s.church.countdown,
                        &s.church.announce, &s.church.offering})
            f->go(0, now, length);
    });
}

} // namespace tvx
