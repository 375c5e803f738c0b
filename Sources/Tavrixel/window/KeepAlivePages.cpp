#include "window/KeepAlivePages.h"

#include "core/Scheduler.h"
#include "widgets/PageVisibility.h"



namespace tvx {

KeepAlivePages::KeepAlivePages(Content content, AppPage current, Scheduler &scheduler, QWidget *parent)
    : QStackedWidget(parent), content_(std::move(content)), scheduler_(scheduler), current_(current)
{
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
    visited_.insert(page);
    QWidget *made = content_(page);
    setPageVisible(made, page == current_);
    views_[page] = made;
    addWidget(made);
    emit created(page);
    return made;
}

void KeepAlivePages::setCurrent(AppPage page)
{
    const AppPage before = current_;
    current_ = page;
    QWidget *shown = make(page);
    // Marked before the switch, so the hide and show events see the new state.
    if (QWidget *left = view(before); left && before != page)
        setPageVisible(left, false);
    setPageVisible(shown, true);
    setCurrentWidget(shown);
}

void KeepAlivePages::showEvent(QShowEvent *event)
{
    QStackedWidget::showEvent(event);
    if (sequenceStarted_)
        return;
    sequenceStarted_ = true;
    scheduler_.after(firstDelay, this, [this] { makeRemainingFrom(0); });
}

// Pages already made are passed over without a wait.
void KeepAlivePages::makeRemainingFrom(size_t index)
{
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
