#pragma once

#include "graphics/renderer/EditTarget.h"

#include <QString>

namespace tvx {

// The church's share of the live edit in the preview: the look of its
// targets (verse, announcements, countdown, offering, lyrics, church look)
// and how a preview stages each one.
EditLook churchEditLook();

// The texts a preview shows in place of an empty lyric or verse. They live in
// preview states only.
QString sampleLyric();
QString sampleVerseReference();
QString sampleVerseText();

} // namespace tvx
