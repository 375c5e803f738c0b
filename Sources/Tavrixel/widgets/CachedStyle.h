#pragma once

#include <QProxyStyle>

namespace tvx {

// The application's style with its tall, unchanging pieces (scroll bars,
// group-box frames) drawn once into a picture and copied at each paint.
// Drawn straight, their gradients and translucent outlines are blended row
// by row, and Qt splits every such fill taller than about a hundred rows
// over its thread pool and waits: a page coming into view paints dozens.
// A copy of a picture is one pass on the painting thread.
class CachedStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Wraps the application's current style, once.
    static void installOnApplication();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace tvx
