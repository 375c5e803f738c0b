/*
 * Creates page views on demand and switches between them by hiding one and showing another.
 * setCurrent and the timed sequence both go through make, which returns an existing view or
 * builds, registers and announces a new one. The first show event starts the sequence, which then
 * schedules its own next step. Size hints and resizes cover the hidden views too, so a switch
 * needs no new geometry.
 */
#include "window/KeepAlivePages.h"

#include "core/Scheduler.h"
#include "widgets/PageVisibility.h"

#include <QEvent>

namespace tvx {

KeepAlivePages::KeepAlivePages(Content content, AppPage current, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), content_(std::move(content)), scheduler_(scheduler), current_(current)
{
    // current_ already equals this page, so nothing is left behind. The created signal for this
    // first page fires inside the constructor, before a caller can connect to it.
    setCurrent(current);
}

QWidget *KeepAlivePages::view(AppPage page) const
{
    auto found = views_.find(page);
    return found == views_.end() ? nullptr : found->second;
}

QWidget *KeepAlivePages::make(AppPage page)
{
    if (QWidget *made = view(page))
        return made;
    // Marked before content_ runs, so during that call visited is already true while view still
    // returns null.
    visited_.insert(page);
    QWidget *made = content_(page);
    setPageVisible(made, page == current_);
    views_[page] = made;
    made->setParent(this);
    made->setGeometry(rect());
    made->setVisible(page == current_);
    updateGeometry();
    emit created(page);
    return made;
}

void KeepAlivePages::setCurrent(AppPage page)
{
    const AppPage before = current_;
    current_ = page;
    QWidget *shown = make(page);
    QWidget *left = before != page ? view(before) : nullptr;
    // Marked before the switch, so the hide and show events see the new state.
    if (left)
        setPageVisible(left, false);
    setPageVisible(shown, true);
    if (shown->geometry() != rect())
        shown->setGeometry(rect());
    shown->show();
    if (left) {
        moveFocusTo(shown, left);
        left->hide();
    }
}

// Focus never stays behind on a hidden page.
void KeepAlivePages::moveFocusTo(QWidget *shown, QWidget *left)
{
    // Must run before the old page is hidden, because hiding a focused widget makes Qt move the
    // focus along the tab chain by itself.
    QWidget *focused = window()->focusWidget();
    if (!focused || !left->isAncestorOf(focused))
        return;
    if (QWidget *remembered = shown->focusWidget()) {
        remembered->setFocus();
        return;
    }
    // The focus chain is a ring, so coming back to the shown page means that no widget in it can
    // take the focus.
    for (QWidget *w = shown->nextInFocusChain(); w != shown; w = w->nextInFocusChain())
        if (shown->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(shown) && w->isEnabled()) {
            w->setFocus();
            return;
        }
    focused->clearFocus();
}

QSize KeepAlivePages::sizeHint() const
{
    QSize size;
    for (const auto &[page, view] : views_)
        size = size.expandedTo(view->sizeHint());
    return size;
}

QSize KeepAlivePages::minimumSizeHint() const
{
    QSize size(0, 0);
    for (const auto &[page, view] : views_)
        size = size.expandedTo(view->minimumSizeHint());
    return size;
}

bool KeepAlivePages::event(QEvent *event)
{
    // A page's own size wishes changed: pass them up, as a layout would.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void KeepAlivePages::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Hidden pages only note the size; they lay out when next shown.
    for (const auto &[page, view] : views_)
        view->setGeometry(rect());
}

void KeepAlivePages::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (sequenceStarted_)
        return;
    sequenceStarted_ = true;
    scheduler_.after(firstDelay, this, [this] { makeRemainingFrom(0); });
}

// Pages already made are passed over without a wait.
void KeepAlivePages::makeRemainingFrom(size_t index)
{
    // If pages 0 and 2 exist, a call with 0 makes page 1 and schedules index 2; that call skips 2
    // and makes 3 at once. After the last page one more call finds the index at the end and stops.
    for (; index < allPages.size(); ++index) {
        const AppPage page = allPages[index];
        if (visited(page))
            continue;
        make(page);
        scheduler_.after(stepDelay, this, [this, index] { makeRemainingFrom(index + 1); });
        return;
    }
}

} // namespace tvx
