/*
 * Lays a content widget, a caption strip and an optional top bar over one another inside a centred
 * 16:9 rectangle. pictureRect() derives that rectangle from the widget's size, and both place()
 * and paintEvent() use it, so the children and the outline stay aligned. place() runs on each
 * resize and on each setTopBar() call.
 */
#include "window/MonitorFrame.h"

#include "widgets/ElidedLabel.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tvx {

MonitorFrame::MonitorFrame(QWidget *content, QWidget *parent) : QWidget(parent), content_(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Reparenting makes the geometry set in place() relative to this frame, and the frame now owns
    // the content.
    content_->setParent(this);
    caption_ = new QWidget(this);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setAttribute(Qt::WA_StyledBackground);
    caption_->setStyleSheet(QStringLiteral("#caption { background: rgba(0,0,0,153); border-bottom-left-radius: 6px;"
                                           " border-bottom-right-radius: 6px; }"));
    auto *row = new QHBoxLayout(caption_);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(6);
    row->addStretch(1);
    title_ = new QLabel;
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(10);
    mono.setWeight(QFont::Black);
    title_->setFont(mono);
    row->addWidget(title_);
    // Its whole width while the strip has room, cut with "…" once it has not.
    detail_ = new ElidedLabel;
    detail_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    detail_->setFont(view::captionFont());
    detail_->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(detail_);
    row->addStretch(1);
}

void MonitorFrame::setCaption(const QString &title, const QString &detail, const QColor &tint)
{
    title_->setText(title);
    detail_->setFullText(detail);
    // The strip is refreshed at every change of the show: restyling costs.
    if (tint_ != tint) {
        tint_ = tint;
        title_->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name()));
        update();
    }
}

QString MonitorFrame::title() const { return title_->text(); }
QString MonitorFrame::detail() const { return detail_->fullText(); }

void MonitorFrame::setTopBar(QWidget *bar)
{
    // Passing the same bar again is the way to have it measured anew after its text changed.
    if (topBar_ == bar) {
        place(); // its text may need another height
        return;
    }
    // The old bar is hidden, not deleted, and remains a child of this frame. A null bar just
    // removes the current one.
    if (topBar_)
        topBar_->hide();
    topBar_ = bar;
    if (topBar_) {
        topBar_->setParent(this);
        topBar_->show();
        topBar_->raise();
    }
    place();
}

QRectF MonitorFrame::pictureRect() const
{
    // Full width is tried first: 480x280 gives 480x270, placed 5 down. In 800x360 the height would
    // be 450, so the height rules instead: 640x360, placed 80 in.
    QSizeF box(width(), width() * 9.0 / 16.0);
    if (box.height() > height())
        box = QSizeF(height() * 16.0 / 9.0, height());
    return {(width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height()};
}

void MonitorFrame::place()
{
    const QRect r = pictureRect().toAlignedRect();
    // The outline is 2 wide and centred 1 inside the rectangle, so it covers the outer 2 pixels,
    // which the children leave free.
    content_->setGeometry(r.adjusted(2, 2, -2, -2));
    const int captionHeight = caption_->sizeHint().height();
    caption_->setGeometry(r.left() + 2, r.bottom() - 1 - captionHeight, r.width() - 4, captionHeight);
    caption_->raise();
    if (topBar_) {
        const int w = r.width() - 4;
        // A bar with wrapping text grows taller as the monitor gets narrower, so its height is
        // asked for at this width.
        const int h = topBar_->hasHeightForWidth() ? topBar_->heightForWidth(w) : topBar_->sizeHint().height();
        topBar_->setGeometry(r.left() + 2, r.top() + 2, w, h);
        topBar_->raise();
    }
}

void MonitorFrame::resizeEvent(QResizeEvent *) { place(); }

void MonitorFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(pictureRect().adjusted(1, 1, -1, -1), 6, 6);
    p.fillPath(outline, Qt::black);
    p.setPen(QPen(tint_, 2));
    p.drawPath(outline);
}

} // namespace tvx
