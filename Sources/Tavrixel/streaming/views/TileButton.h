#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>

class QGraphicsDropShadowEffect;
class QPainter;

namespace tvx {

// The look of a tile: its colour, whether it shows the switched-on look,
// its exact height, the label's font and the corner radius.
struct TileButtonStyle {
    QColor tint;
    bool on = false;
    double height = 26;
    QFont font;
    double radius = 6;

    bool operator==(const TileButtonStyle &) const = default;
};

// The system font at `size` logical pixels (the design's points) and `weight`.
QFont designFont(double size, QFont::Weight weight);

// A button drawn as a tile: a faint tinted fill and border when off, a full
// tint with white text and a glow when on; pressed, it shrinks to 97 % and
// fades to 70 %. The switched-on look is the state display itself, so the
// view that owns the tile sets `on` from the controller on every change.
class TileButton final : public QPushButton {
    Q_OBJECT
public:
    explicit TileButton(const TileButtonStyle &style, QWidget *parent = nullptr);

    const TileButtonStyle &tileStyle() const { return style_; }
    void setTileStyle(const TileButtonStyle &style);
    void setOn(bool on);
    bool isOn() const { return style_.on; }
    void setTint(const QColor &tint);

    // One of our symbols drawn before the text (or alone when there is none).
    void setSymbol(const QString &name);
    QString symbolName() const { return symbol_; }

    // A bar from the leading edge, `fraction` of the width, behind the
    // label; drawn only while 0 < fraction < 1.
    void setUnderlay(double fraction, const QColor &color);
    double underlay() const { return underlay_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The label's colour for the current look.
    QColor labelColor() const;

    // How the label is drawn at the tile's present size.
    struct LabelLayout {
        QFont font;
        QString text; // elided when even the smallest font is too wide
        double symbolSide = 0;
        double gap = 0;
    };
    LabelLayout labelLayout() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void applyGlow();
    void paintFace(QPainter &p) const;

    TileButtonStyle style_;
    QString symbol_;
    double underlay_ = 0;
    QColor underlayColor_;
    QGraphicsDropShadowEffect *glow_ = nullptr;
};

} // namespace tvx
