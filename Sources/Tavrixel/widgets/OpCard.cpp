/*
 * Frames a block of a page as a rounded card. The constructor stacks the optional heading over the
 * content, which takes the spare height, and paintEvent lays the translucent background and border
 * under them from a cached picture. Without a title heading() returns null. scrolledCardContent
 * prepares content that may outgrow its card.
 */
#include "widgets/OpCard.h"

#include "widgets/Hairline.h"
#include "widgets/PictureCache.h"
#include "widgets/SectionTitle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

OpCard::OpCard(const QString &title, QWidget *content, QWidget *trailing, QWidget *parent)
    : QFrame(parent), content_(content)
{
    auto *stack = new QVBoxLayout(this);
    // Leaves the 1 pixel border free of children.
    stack->setContentsMargins(1, 1, 1, 1);
    stack->setSpacing(0);
    if (!title.isEmpty()) {
        heading_ = new QWidget;
        heading_->setFixedHeight(38);
        auto *strip = new QHBoxLayout(heading_);
        strip->setContentsMargins(12, 0, 12, 0);
        strip->addWidget(new SectionTitle(title));
        strip->addStretch(1);
        if (trailing)
            strip->addWidget(trailing);
        stack->addWidget(heading_);
        auto *divider = new Hairline(QColor(128, 128, 128, 90));
        divider->setObjectName(QStringLiteral("divider"));
        stack->addWidget(divider);
    }
    stack->addWidget(content_, 1);
}

void OpCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor secondary = palette().color(QPalette::WindowText);
    // The key is made from the full colour before the drawing changes its alpha; paintCached adds
    // the size and pixel ratio.
    paintCached(p, rect(), QStringLiteral("tvx.card.%1").arg(secondary.rgba()), [&](QPainter &into) {
        QPainterPath shape;
        // Half a pixel in, a 1 wide pen covers whole pixels: the left edge runs at 0.5 and fills 0
        // to 1.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        secondary.setAlphaF(0.06f);
        into.fillPath(shape, secondary);
        secondary.setAlphaF(0.18f);
        into.setPen(QPen(secondary, 1));
        into.drawPath(shape);
    });
}

QScrollArea *scrolledCardContent(QWidget *content)
{
    auto *holder = new QWidget;
    auto *pad = new QVBoxLayout(holder);
    pad->setContentsMargins(12, 12, 12, 12);
    pad->addWidget(content);
    auto *area = new QScrollArea;
    area->setWidget(holder);
    // The holder grows with the view but not below its minimum size, where scrolling begins.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // A card narrower than its content scrolls rather than cutting a control off.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return area;
}

} // namespace tvx
