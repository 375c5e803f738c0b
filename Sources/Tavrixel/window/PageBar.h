#pragma once

#include "window/AppPage.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace tvx {

class AppController;
class ViewSettings;

// Whether anything of `page` is on air or running now, read from the
// controller's fields each time the bar draws.
bool pageIsLive(const AppController &c, AppPage page);

// One page's button: symbol over title, tinted while selected, with a dot
// while something of the page is live.
class PageButton final : public QAbstractButton {
    Q_OBJECT
public:
    PageButton(AppPage page, QWidget *parent = nullptr);

    AppPage page() const { return page_; }
    void setState(bool selected, bool live);
    bool selected() const { return selected_; }
    bool live() const { return live_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    AppPage page_;
    bool selected_ = false;
    bool live_ = false;
};

// The row of page buttons along the window's foot, centred, with the
// settings page set apart. A click or Alt with the page's digit writes the
// stored page.
class PageBar final : public QWidget {
    Q_OBJECT
public:
    PageBar(AppController &controller, ViewSettings &settings, QWidget *parent = nullptr);

    PageButton *button(AppPage page) const;

private:
    void refresh();

    AppController &c_;
    ViewSettings &settings_;
    std::vector<PageButton *> buttons_;
};

} // namespace tvx
