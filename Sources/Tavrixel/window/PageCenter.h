#pragma once

#include "window/AppPage.h"

#include <QWidget>

namespace tvx {

class PageHeader;
class ViewSettings;

// The frame of every page: the title strip, the studio monitors on the
// pages that prepare graphics, then the page's own operation view taking
// the rest. The frame wraps whatever view a page provides.
class PageCenter final : public QWidget {
    Q_OBJECT
public:
    PageCenter(AppPage page, ViewSettings &settings, QWidget *operation, QWidget *parent = nullptr);

    AppPage page() const { return page_; }
    PageHeader *header() const { return header_; }
    // Empty until the monitors exist; none on pages without them.
    QWidget *monitorsSlot() const { return monitors_; }
    // Puts the studio monitors into their place and shows it.
    void setMonitors(QWidget *monitors);
    QWidget *operation() const { return operation_; }

    static bool hasMonitors(AppPage page);

private:
    AppPage page_;
    PageHeader *header_ = nullptr;
    QWidget *monitors_ = nullptr;
    QWidget *operation_ = nullptr;
};

} // namespace tvx
