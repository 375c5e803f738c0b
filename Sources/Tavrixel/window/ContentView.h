#pragma once

#include "window/AppPage.h"

#include <QWidget>

#include <map>

class QButtonGroup;
class QStackedWidget;

namespace tvx {

class AppController;
class Inspector;
class PageCenter;
class ViewSettings;

// The root view of the main window: the left rail, the page area, the
// inspector column and the page bar. Each page is its operation view inside the shared page frame,
// made when the page is first shown and kept alive from then on. Holds no
// state: the page and the inspector follow ViewSettings.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(AppController &controller, ViewSettings &settings, QWidget *parent = nullptr);

    // The operation view of a page; an empty view for a page not built yet.
    static QWidget *operationView(AppPage page, AppController &controller);

    // The frame of a page, made on first use.
    PageCenter *pageCenter(AppPage page);
    // The inspector of a page, made on first use.
    Inspector *inspector(AppPage page);

private:
    void refresh();

    AppController &controller_;
    ViewSettings &settings_;
    QStackedWidget *pages_ = nullptr;
    std::map<AppPage, PageCenter *> centers_;
    QStackedWidget *inspector_ = nullptr;
    std::map<AppPage, Inspector *> inspectors_;
    QButtonGroup *pageButtons_ = nullptr;
};

} // namespace tvx
