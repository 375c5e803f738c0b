#pragma once

#include <QPointF>

namespace tvx {

struct DrawContext;
struct Match;
struct Player;
struct Team;

// One player of the line-up as a shirt in the club's colours, `width`
// pixels wide (sleeves 1.04 x width), centred on `centre`: body, shading,
// trim, crest, number, captain's badge and the player's cards. The caller
// scales the painter for the pop-in and passes the content alpha, and
// `least`, the picture's floor in the painter's units before that scale
// (pictureFloor), which the number is never drawn below.
void drawShirt(DrawContext &dc, QPointF centre, double width, const Team &team, const Player &player, bool keeper,
               double k, double alpha, const Match &match, double least);

} // namespace tvx
