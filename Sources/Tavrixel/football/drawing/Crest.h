#pragma once

#include <QRectF>

namespace tvx {

struct DrawContext;
struct Team;

// A team's crest in `rect`: its image aspect-fitted under a soft shadow, or,
// without a readable image, a disc in its colours with its initial. `k` is
// the design scale of the caller. Leaves the painter as it found it.
void drawCrest(DrawContext &dc, const Team &team, const QRectF &rect, double k, double alpha);

} // namespace tvx
