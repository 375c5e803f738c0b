/*
 * Draws the lower third: a title and a subtitle on bars, with an optional logo box.
 * lowerThirdScene turns the state and the time into measured pieces, sorted into those under, in
 * and over the body. lowerThirdMotion gives the opacity, clip and transform for the current
 * progress, and drawLowerThird paints the pieces in that order under it, then the logo box outside
 * it. What stays the same between frames goes through cached pictures keyed by their look, so a
 * new property that changes a piece's pixels must enter its key as well.
 */
#include "graphics/renderer/LowerThirdDrawing.h"

#include "graphics/Blur.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/LogoDrawing.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

constexpr double shadowAlpha = 0.6;

// At k = 1, which is 1080 lines, sigma is 6 and the offset 3, so the reach below comes to 18 + 3 +
// 2 = 23 pixels.
double shadowSigma(double k) { return 12 * k / 2; }
double shadowOffset(double k) { return 3 * k; }
// How far a blurred shadow reaches beyond its shape.
double shadowReach(double k) { return std::ceil(3 * shadowSigma(k)) + shadowOffset(k) + 2; }

QString upperPtBR(const QString &text)
{
    // Made once and never deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static const QLocale &ptBR = *new QLocale(QLocale::Portuguese, QLocale::Brazil);
    return ptBR.toUpper(text);
}

// Rounded so that tiny differences in layout share a cached picture: 10.001 and 10.004 both give
// 10.00.
QString keyOf(double v) { return QString::number(v, 'f', 2); }
QString keyOf(const RGBA &c)
{
    return QString::number(c.r, 'g', 4) + ',' + QString::number(c.g, 'g', 4) + ',' + QString::number(c.b, 'g', 4)
        + ',' + QString::number(c.a, 'g', 4);
}

// The box a piece marks on the picture, with room for glyphs that reach
// past their advance.
QRectF inkBounds(const LowerThirdPiece &piece)
{
    if (piece.kind == LowerThirdPiece::Kind::fill)
        return piece.rect;
    // A text 60 pixels high gets 18 more on either side and 6 more above and below.
    const double slack = piece.rect.height() * 0.3;
    return piece.rect.adjusted(-slack, -slack / 3, slack, slack / 3);
}

void paintPiece(QPainter &p, const LowerThirdPiece &piece)
{
    if (piece.kind == LowerThirdPiece::Kind::fill)
        Renderer::fill(p, piece.rect, piece.color, piece.radius);
    else if (piece.line)
        piece.line->draw(p, piece.rect.left(), piece.baseline);
}

// A drop shadow as the platform draws one: the shape in black with its own
// alpha, blurred, offset downwards, at 0.6 of the current opacity. A soft
// shadow loses nothing at half resolution, which makes it four times cheaper.
void paintShadow(QPainter &p, const LowerThirdPiece &piece, double k)
{
    const QRectF ink = inkBounds(piece);
    if (ink.isEmpty())
        return;
    const double sigma = shadowSigma(k);
    // Leaves the offset out, unlike shadowReach, because it is added when the finished shade is
    // drawn.
    const double reach = std::ceil(3 * sigma) + 2;
    const QPointF origin(std::floor(ink.left() - reach), std::floor(ink.top() - reach));
    const int w = int(std::ceil(ink.right() + reach - origin.x()));
    const int h = int(std::ceil(ink.bottom() + reach - origin.y()));
    // Skipping an empty or oversized shade drops only the shadow; the caller still paints the
    // piece.
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
        return;
    // Sigma reaches 2 at about 360 lines; below that the blur is too tight to give up pixels, so
    // it runs at full resolution.
    const double scale = sigma >= 2 ? 0.5 : 1;
    QImage shade(std::max(1, int(std::ceil(w * scale))), std::max(1, int(std::ceil(h * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    shade.fill(Qt::transparent);
    {
        QPainter sp(&shade);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.scale(scale, scale);
        sp.translate(-origin);
        paintPiece(sp, piece);
        // SourceIn keeps the alpha already painted and replaces only the colour, so a bar at half
        // alpha casts a shadow of half strength. The transform is reset so that the fill covers
        // the raster in its own pixels.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.resetTransform();
        sp.fillRect(shade.rect(), Qt::black);
    }
    // The painter has ended with its block before the pixels are changed. The raster may be
    // halved, so sigma is too: 6 becomes 3.
    blurImage(shade, sigma * scale);
    p.save();
    p.setOpacity(p.opacity() * shadowAlpha);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Sized from the raster and not from w and h, because halving rounds up: a width of 101 gives
    // 51 pixels, drawn back at 102 without squeezing them.
    p.drawImage(QRectF(origin + QPointF(0, shadowOffset(k)), QSizeF(shade.width() / scale, shade.height() / scale)),
                shade);
    p.restore();
}

// Notes the texts, where they land, in the live log of lines.
void noteTexts(QPainter &p, const std::vector<LowerThirdPiece> &pieces)
{
    if (!notingLines() || !(p.opacity() > Fade::shownThreshold))
        return;
    // Includes the motion, so the boxes are noted where the text lands on the device and not where
    // the scene laid it out.
    const QTransform to = p.combinedTransform();
    for (const LowerThirdPiece &piece : pieces)
        if (piece.kind == LowerThirdPiece::Kind::text && piece.line) {
            const QRectF ink = inkOf(*piece.line).translated(piece.rect.left(), piece.baseline);
            // The hypotenuse is the horizontal scale of the transform: a 48 pixel text halfway
            // through a pop, at scale 0.925, is noted as 44.4.
            noteBox({piece.text, to.mapRect(piece.rect.united(ink)), to.mapRect(ink), false,
                     piece.size * std::hypot(to.m11(), to.m12())});
        }
}

void paintPieces(QPainter &p, const std::vector<LowerThirdPiece> &pieces, bool shadow, double k)
{
    // Each shadow goes down just before its own piece, so it also falls on the pieces painted
    // earlier. The order of the list is therefore part of the look.
    for (const LowerThirdPiece &piece : pieces) {
        if (shadow && piece.shadowed)
            paintShadow(p, piece, k);
        paintPiece(p, piece);
    }
}

// What a piece looks like, relative to the picture's origin, for the cache key.
QString pieceKey(const LowerThirdPiece &piece, QPointF origin)
{
    QString key = piece.kind == LowerThirdPiece::Kind::fill ? QStringLiteral("f") : QStringLiteral("t");
    // Positions count from the origin, so a graphic moved by whole pixels finds the same picture
    // again.
    key += keyOf(piece.rect.left() - origin.x()) + ',' + keyOf(piece.rect.top() - origin.y()) + ','
        + keyOf(piece.rect.width()) + ',' + keyOf(piece.rect.height()) + '|' + keyOf(piece.color) + '|'
        + keyOf(piece.radius) + (piece.shadowed ? "|s" : "|-");
    // The text key carries font, size and the text as cut; the colour is already in the common
    // part above.
    if (piece.kind == LowerThirdPiece::Kind::text)
        key += '|' + keyOf(piece.baseline - origin.y()) + '|' + piece.textKey;
    return key;
}

// The parts that do not change with the motion, drawn once into a cached
// picture and then only copied (and moved, clipped and faded by the motion).
void paintCached(DrawContext &dc, const LowerThirdScene &s, const std::vector<LowerThirdPiece> &pieces)
{
    if (pieces.empty())
        return;
    QRectF bounds;
    bool anyShadow = false;
    for (const LowerThirdPiece &piece : pieces) {
        bounds = bounds.united(inkBounds(piece));
        anyShadow = anyShadow || (s.shadow && piece.shadowed);
    }
    if (anyShadow) {
        const double reach = shadowReach(s.k);
        bounds.adjust(-reach, -reach, reach, reach);
    }
    // On whole pixels, so that copying the picture at rest needs no resampling; the fraction stays
    // in the pieces' positions inside it.
    const QPointF origin(std::floor(bounds.left()), std::floor(bounds.top()));
    const QSizeF size(bounds.right() - origin.x(), bounds.bottom() - origin.y());

    // The scale belongs in the key because it sets the blur and offset of the shadows, which the
    // pieces' own keys do not tell.
    QString key = QStringLiteral("lowerthird|") + keyOf(s.k) + (s.shadow ? "|s" : "|-");
    for (const LowerThirdPiece &piece : pieces)
        key += '#' + pieceKey(piece, origin);

    const QImage picture = dc.renderer.layerImage(key, size, [&](QPainter &lp) {
        lp.translate(-origin);
        paintPieces(lp, pieces, s.shadow, s.k);
    });
    // Without a cached picture the pieces are painted directly on the output, with the same look
    // at a higher cost.
    if (picture.isNull()) {
        paintPieces(dc.painter, pieces, s.shadow, s.k);
        return;
    }
    dc.painter.drawImage(origin, picture);
}

// The logo box stands outside the motion: it grows from 55 % as it fades in.
void paintLogoBox(DrawContext &dc, const LowerThirdScene &s, const LTStyle &style)
{
    const QRectF box = s.logoBox;
    if (!(box.width() > 0))
        return;
    LowerThirdPiece ground;
    ground.rect = box;
    ground.color = style.logoBgColor;
    ground.radius = s.rad;
    ground.shadowed = true;
    const QRectF inset = box.adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1,
                                      -box.height() * 0.1);
    // Shared by the cached and the direct path, so both give the same box.
    auto paint = [&](QPainter &p) {
        paintPieces(p, {ground}, s.shadow, s.k);
        drawScaledImage(p, s.logo, inset);
    };

    // Without a shadow one pixel is still kept free around the box for its antialiased edge.
    const double reach = s.shadow ? shadowReach(s.k) : 1;
    const QRectF bounds = box.adjusted(-reach, -reach, reach, reach);
    const QPointF origin(std::floor(bounds.left()), std::floor(bounds.top()));
    const QString key = QStringLiteral("lowerthird-logo|") + style.logoPath.value_or(QString()) + '|'
        + QString::number(s.logo.cacheKey()) + '|' + pieceKey(ground, origin) + '|' + keyOf(s.k)
        + (s.shadow ? "|s" : "|-");
    const QImage picture = dc.renderer.layerImage(
        key, QSizeF(bounds.right() - origin.x(), bounds.bottom() - origin.y()), [&](QPainter &lp) {
            lp.translate(-origin);
            paint(lp);
        });

    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * s.logoAlpha);
    // At half alpha the box stands at 0.775 of its size. The two translations around the scale
    // keep its centre in place, so it grows evenly to all sides.
    const double scale = 0.55 + 0.45 * s.logoAlpha;
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    if (picture.isNull())
        paint(p);
    else
        p.drawImage(origin, picture);
    p.restore();
}

} // namespace

// Works in a fixed order, each step resting on the one before: text sizes, bar heights, logo and
// progress, position, the room for each text, and the pieces last. With the fade down or both
// texts empty it returns early with `visible` false and nothing laid out, so callers check that
// first.
LowerThirdScene lowerThirdScene(Renderer &renderer, const GraphicsState &state, double width, double height,
                                double time)
{
    LowerThirdScene s;
    s.V = state.lower.value(time);
    if (!(s.V > Fade::shownThreshold) || (state.lowerTitle.isEmpty() && state.lowerSubtitle.isEmpty()))
        return s;
    s.visible = true;

    const LTStyle &st = state.lowerStyle;
    const double k = height / 1080.0;
    s.k = k;
    s.shadow = st.shadow;

    // Only as much as a line shows is reworked on each frame.
    QString T = shownLine(state.lowerTitle), S = shownLine(state.lowerSubtitle);
    if (st.uppercaseTitle)
        T = upperPtBR(T);
    if (st.uppercaseSubtitle)
        S = upperPtBR(S);

    // Never below the smallest size on air; a bar grows with its text.
    const double least = smallestTextSize(height);
    // At 1080 lines the least is 15.12 pixels, so a style size of 10 is raised to that.
    const double titleSize = std::max(k * st.titleSize, least), subtitleSize = std::max(k * st.subtitleSize, least);
    // The raw heights are those of the bands the texts are centred in; the pair without the suffix
    // drops to 0 for an empty line, so that it adds nothing to the bar.
    s.tHraw = titleSize * st.heightFactor;
    s.sHraw = subtitleSize * st.heightFactor;
    s.tH = T.isEmpty() ? 0 : s.tHraw;
    s.sH = S.isEmpty() ? 0 : s.sHraw;
    s.barH = s.tH + s.sH;
    s.pad = k * st.paddingX;
    s.acc = k * st.accentWidth;
    s.rad = k * st.cornerRadius;
    s.kMin = k * st.minWidth;
    s.leftX = width * st.x;

    if (st.showLogo)
        s.logo = renderer.image(st.logoPath);
    if (!s.logo.isNull() && s.logo.height() >= 1) {
        s.logoSize = s.barH;
        // The logo leads and the bars follow: it is fully in at V = 0.45, while the bars start
        // only past 0.2. At V = 0.6 the logo is at 1 and the bars at 0.5.
        s.logoAlpha = std::clamp(s.V / 0.45, 0.0, 1.0);
        s.v = std::clamp((s.V - 0.2) / 0.8, 0.0, 1.0);
    } else {
        s.logo = QImage();
        s.v = s.V;
    }
    s.textX = s.leftX + s.logoSize;
    // The bars stay inside the safe area, clear of a crawl at the bottom.
    const QRectF safe = safeArea(state, width, height, time);
    // The style's y marks the bottom of the bars: 0.9 at 1080 lines with bars 150 high puts the
    // top at 822. The accent's width is kept free below, and bars too tall for the safe area start
    // at its top.
    s.topY = std::max(std::min(height * st.y, safe.bottom() - s.acc) - s.barH, safe.top());
    s.logoBox = s.logo.isNull() ? QRectF() : QRectF(s.leftX, s.topY, s.barH, s.barH);

    // Every bar ends at the safe area's right edge at the latest: a text too
    // long for its bar is cut with "…".
    const double g = 4 * k;
    const double o = 26 * k;
    const double room = safe.right() - s.textX;
    // What is left for the text depends on the template. With k = 1, room 1000, accent 10 and
    // padding 30, classic leaves 930, box 940, minimal 960 and band 970; in tags the title gets
    // 940 and the indented subtitle 914.
    double titleRoom = room - 2 * s.pad, subtitleRoom = titleRoom;
    switch (st.template_) {
    case LTTemplate::classic: titleRoom = subtitleRoom = room - s.acc - 2 * s.pad; break;
    case LTTemplate::box: break;
    case LTTemplate::minimal: titleRoom = subtitleRoom = room - s.acc - s.pad; break;
    case LTTemplate::band: titleRoom = subtitleRoom = room - s.pad; break;
    case LTTemplate::tags: subtitleRoom = room - o - 2 * s.pad; break;
    }
    T = elidedText(renderer, T, st.titleFont, titleSize, std::max(titleRoom, 0.0));
    S = elidedText(renderer, S, st.subtitleFont, subtitleSize, std::max(subtitleRoom, 0.0));
    // The minimum width is held to the room as well, or a short text could push its bar past the
    // safe edge.
    s.kMin = std::min(s.kMin, std::max(room - (st.template_ == LTTemplate::classic ? s.acc : 0), 0.0));
    std::shared_ptr<const TypesetLine> titleLine, subtitleLine;
    const QString titleKey = st.titleFont + '|' + keyOf(titleSize) + '|' + T;
    const QString subtitleKey = st.subtitleFont + '|' + keyOf(subtitleSize) + '|' + S;
    // Also empty when not even one character and the ellipsis fit; then no text piece is made,
    // though the height reserved above stays.
    if (!T.isEmpty()) {
        titleLine = renderer.line(T, renderer.font(st.titleFont, titleSize), st.titleColor);
        s.tW = titleLine->width;
    }
    if (!S.isEmpty()) {
        subtitleLine = renderer.line(S, renderer.font(st.subtitleFont, subtitleSize), st.subtitleColor);
        s.sW = subtitleLine->width;
    }

    auto fill = [](const QRectF &rect, const RGBA &color, double radius, bool shadowed) {
        LowerThirdPiece piece;
        piece.rect = rect;
        piece.color = color;
        piece.radius = radius;
        piece.shadowed = shadowed;
        return piece;
    };
    // A line centred vertically in its band.
    auto text = [](const std::shared_ptr<const TypesetLine> &line, const QString &shown, const QString &textKey,
                   double size, double x, double bandTop, double bandH, bool shadowed) {
        LowerThirdPiece piece;
        piece.kind = LowerThirdPiece::Kind::text;
        piece.line = line;
        piece.size = size;
        piece.text = shown;
        piece.textKey = textKey;
        piece.color = RGBA::fromColor(line->color);
        // Centres the line's ascent and descent, not its baseline: in a band from 800 that is 100
        // high, ascent 40 and descent 10 give a baseline of 865, and the text spans 825 to 875.
        piece.baseline = bandTop + bandH / 2 + (line->ascent - line->descent) / 2;
        piece.rect = QRectF(x, piece.baseline - line->ascent, line->width, line->ascent + line->descent);
        piece.shadowed = shadowed;
        return piece;
    };
    const double textX = s.textX, topY = s.topY;
    auto addTexts = [&](std::vector<LowerThirdPiece> &into, double titleX, double subtitleX, double gap,
                        bool shadowed) {
        if (titleLine)
            into.push_back(text(titleLine, T, titleKey, titleSize, titleX, topY, s.tHraw, shadowed));
        if (subtitleLine)
            into.push_back(
                text(subtitleLine, S, subtitleKey, subtitleSize, subtitleX, topY + s.tH + gap, s.sHraw, shadowed));
    };

    switch (st.template_) {
    case LTTemplate::classic: {
        // Only the title's bar honours the minimum width; the subtitle's follows its text. With
        // padding 30 and a minimum of 400, a title 300 wide gets 400 and a subtitle 200 wide gets
        // 260.
        const double TB = std::max(s.tW + 2 * s.pad, s.kMin);
        const double SB = s.sW + 2 * s.pad;
        const double maxW = std::max(titleLine ? TB : 0.0, subtitleLine ? SB : 0.0);
        s.motionRect = QRectF(textX, topY, s.acc + maxW, s.barH);
        s.body.push_back(fill(QRectF(textX, topY, s.acc, s.barH), st.accentColor, 0, true));
        if (titleLine)
            s.body.push_back(fill(QRectF(textX + s.acc, topY, TB, s.tHraw), st.barColor, s.rad, true));
        if (subtitleLine)
            s.body.push_back(fill(QRectF(textX + s.acc, topY + s.tH, SB, s.sHraw), st.subBarColor, s.rad, true));
        addTexts(s.body, textX + s.acc + s.pad, textX + s.acc + s.pad, 0, false);
        break;
    }
    case LTTemplate::box: {
        const double BW = std::max(std::max(s.tW, s.sW) + 2 * s.pad, s.kMin);
        s.motionRect = QRectF(textX, topY, BW, s.barH + s.acc);
        s.body.push_back(fill(QRectF(textX, topY, BW, s.barH), st.barColor, s.rad, true));
        addTexts(s.body, textX + s.pad, textX + s.pad, 0, false);
        // The pill grows from the left under the box; it never meets the texts.
        if (s.acc > 0) {
            // The inset clears the rounded corners but takes at most a quarter of the box on each
            // side, so at least half its width is left for the pill. Its width follows the
            // progress, which is why it goes into `over`, painted without the cache.
            const double i = std::min(BW / 4, s.rad);
            s.over.push_back(fill(QRectF(textX + i, topY + s.barH, (BW - 2 * i) * s.v, s.acc), st.accentColor,
                                  s.acc / 2, false));
        }
        break;
    }
    case LTTemplate::minimal: {
        s.motionRect = QRectF(textX, topY, std::max(s.tW, s.sW) + s.pad + s.acc, s.barH);
        // The accent rises from the bottom edge: with bars 100 high and progress 0.25 it starts 75
        // down and is 25 high.
        if (s.acc > 0)
            s.under.push_back(
                fill(QRectF(textX, topY + s.barH * (1 - s.v), s.acc, s.barH * s.v), st.accentColor, 0, true));
        addTexts(s.body, textX + s.acc + s.pad, textX + s.acc + s.pad, 0, true);
        break;
    }
    case LTTemplate::band: {
        s.motionRect = QRectF(0, topY - s.acc, width, s.barH + s.acc);
        // Without backgrounds the texts keep their places, since the layout above does not depend
        // on them.
        if (backgroundsDrawn()) {
            s.body.push_back(fill(QRectF(0, topY, width, s.barH), st.barColor, 0, true));
            if (s.acc > 0)
                s.body.push_back(fill(QRectF(0, topY - s.acc, width, s.acc), st.accentColor, 0, false));
        }
        addTexts(s.body, textX + s.pad, textX + s.pad, 0, false);
        break;
    }
    case LTTemplate::tags: {
        const double TT = s.tW + 2 * s.pad;
        const double ST = s.sW + 2 * s.pad;
        // The gap between the tags adds to the height, and the subtitle's indent counts towards
        // the width, so the motion covers both tags.
        s.motionRect = QRectF(textX, topY, std::max(titleLine ? TT : 0.0, o + (subtitleLine ? ST : 0.0)),
                              s.barH + g);
        if (titleLine) {
            s.body.push_back(fill(QRectF(textX, topY, TT, s.tHraw), st.barColor, s.rad, true));
            if (s.acc > 0)
                s.body.push_back(fill(QRectF(textX, topY, s.acc, s.tHraw), st.accentColor, 0, true));
        }
        if (subtitleLine)
            s.body.push_back(fill(QRectF(textX + o, topY + s.tH + g, ST, s.sHraw), st.subBarColor, s.rad, true));
        addTexts(s.body, textX + s.pad, textX + o + s.pad, g, false);
        break;
    }
    }
    return s;
}

// R is where the graphic stands at rest. At v = 1 each motion shown here gives full opacity and no
// shift or scale, but the clips of wipe and the slides stay set.
LowerThirdMotion lowerThirdMotion(LTAnimation motion, const QRectF &R, double v, double width, double height)
{
    LowerThirdMotion m;
    switch (motion) {
    case LTAnimation::wipe:
        // Fully opaque from two thirds of the way, while the clip goes on opening: for a graphic
        // 400 wide it is 201 wide at v = 0.5.
        m.opacity = std::min(1.5 * v, 1.0);
        m.clip = QRectF(R.left(), 0, v * R.width() + 1, height);
        break;
    case LTAnimation::slideLeft:
        m.opacity = std::min(2 * v, 1.0);
        m.clip = QRectF(R.left(), 0, width - R.left(), height);
        // Comes out from behind the clip's left edge. The extra 20 pixels start it beyond that
        // edge: at v = 0.5 a width of 400 is shifted left by 210.
        m.transform.translate(-(1 - v) * (R.width() + 20), 0);
        break;
    case LTAnimation::slideUp:
        m.opacity = std::min(1.5 * v, 1.0);
        m.clip = QRectF(0, 0, width, R.bottom() + 2);
        m.transform.translate(0, (1 - v) * (R.height() + 10));
        break;
    case LTAnimation::fade:
        m.opacity = v;
        break;
    case LTAnimation::pop: {
        m.opacity = v;
        const double scale = 0.85 + 0.15 * v;
        // Scales about the centre of R; scaling alone would also pull the graphic towards the
        // picture's corner.
        m.transform.translate(R.center().x(), R.center().y());
        m.transform.scale(scale, scale);
        m.transform.translate(-R.center().x(), -R.center().y());
        break;
    }
    }
    return m;
}

void drawLowerThird(DrawContext &dc, const GraphicsState &state)
{
    const LowerThirdScene s = lowerThirdScene(dc.renderer, state, dc.width, dc.height, dc.time);
    if (!s.visible)
        return;
    keepOffCrawl(dc);
    QPainter &p = dc.painter;
    if (s.v > Fade::shownThreshold) {
        const LowerThirdMotion m = lowerThirdMotion(state.lowerStyle.motion, s.motionRect, s.v, dc.width, dc.height);
        p.save();
        p.setOpacity(p.opacity() * m.opacity);
        // Whole pixels outwards: a clip edge on the graphic's own fractional
        // edge keeps that edge's antialiased pixel.
        if (m.clip)
            p.setClipRect(m.clip->toAlignedRect(), Qt::IntersectClip);
        // Set after the clip, so the clip stays fixed on the picture while the pieces move behind
        // it; in the other order the clip would travel with them.
        p.setTransform(m.transform, true);
        // The accent of minimal grows with v; once whole it is cached too.
        if (s.v >= 1)
            paintCached(dc, s, s.under);
        else
            paintPieces(p, s.under, s.shadow, s.k);
        paintCached(dc, s, s.body);
        // Noted before the restore, while the motion's transform and opacity are still on the
        // painter.
        noteTexts(p, s.body);
        paintPieces(p, s.over, s.shadow, s.k);
        p.restore();
    }
    // Stands outside the check above because the logo starts first: at V = 0.1 the bars' progress
    // is still 0 while the logo is at about 0.22.
    if (!s.logo.isNull() && s.logoAlpha > Fade::shownThreshold)
        paintLogoBox(dc, s, state.lowerStyle);
}

} // namespace tvx
