/*
 * Stacks a page's header, an optional slot for monitors and the operation view in one column. The
 * slot is created hidden and filled later through setMonitors(), so a page can be built before its
 * monitors exist.
 */
#include "window/PageCenter.h"

#include "window/PageHeader.h"

#include <QVBoxLayout>

namespace tvx {

bool PageCenter::hasMonitors(AppPage page)
{
    return page == AppPage::gc || page == AppPage::media || page == AppPage::church;
}

PageCenter::PageCenter(AppPage page, ViewSettings &settings, QWidget *operation, QWidget *parent)
    : QWidget(parent), page_(page), operation_(operation)
{
    setObjectName(QStringLiteral("page.") + rawValue(page));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    header_ = new PageHeader(page, settings);
    stack->addWidget(header_);
    if (hasMonitors(page)) {
        monitors_ = new QWidget;
        monitors_->setObjectName(QStringLiteral("studioMonitors"));
        monitors_->setMaximumHeight(300);
        monitors_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        monitors_->hide(); // shown once the monitors live in it
        stack->addWidget(monitors_);
    }
    // An empty widget stands in for a missing view, so operation() is not null and the header
    // stays at the top.
    if (!operation_)
        operation_ = new QWidget;
    stack->addWidget(operation_, 1);
}

void PageCenter::setMonitors(QWidget *monitors)
{
    // Pages without a slot ignore the call.
    if (!monitors_)
        return;
    // Call this once per page: a widget takes only one layout.
    auto *place = new QVBoxLayout(monitors_);
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(monitors);
    monitors_->show();
}

} // namespace tvx
