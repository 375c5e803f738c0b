#pragma once

#include "window/AppPage.h"

#include <QWidget>

#include <functional>
#include <map>
#include <set>

namespace tvx {

class Scheduler;

// Holds one view per visited page and shows the current one; the others
// stay alive, hidden, with their scroll positions, tabs and edits. Shortly
// after it comes on screen it makes the pages not yet visited, one at a
// time, so the window opens with one page built and switching never builds.
//
// Every page takes the whole container; a switch only hides one and shows
// the other (a stacked widget would also turn updates off and on again over
// every page it holds).
class KeepAlivePages final : public QWidget {
    Q_OBJECT
public:
    using Content = std::function<QWidget *(AppPage)>;

    // The first page made is `current`; nothing else until the window shows.
    KeepAlivePages(Content content, AppPage current, Scheduler &scheduler, QWidget *parent = nullptr);

    static constexpr double firstDelay = 1.5;
    static constexpr double stepDelay = 0.3;

    AppPage current() const { return current_; }
    void setCurrent(AppPage page);
    // The page's view; none while the page is not made yet.
    QWidget *view(AppPage page) const;
    bool visited(AppPage page) const { return visited_.count(page) > 0; }
    // The page's view, made now (hidden unless current) if it was not yet.
    QWidget *make(AppPage page);

    // The largest of the pages', as a stack of them would ask.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void created(AppPage page);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void makeRemainingFrom(size_t index);
    void moveFocusTo(QWidget *shown, QWidget *left);

    Content content_;
    Scheduler &scheduler_;
    AppPage current_;
    std::set<AppPage> visited_;
    std::map<AppPage, QWidget *> views_;
    bool sequenceStarted_ = false;
};

} // namespace tvx
