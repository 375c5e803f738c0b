#pragma once

#include "window/AppPage.h"

#include <QWidget>

class QVariantAnimation;

namespace tvx {

class AppController;
class Inspector;
class KeepAlivePages;
class LeftRail;
class PageBar;
class PageCenter;
class ViewSettings;

// The root view of the main window: the left rail, the page area, the
// inspector column and the page bar. Pages and inspectors are kept alive
// once made (KeepAlivePages), so switching only changes which one shows.
// Holds no state: the page and the inspector follow ViewSettings.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(AppController &controller, ViewSettings &settings, QWidget *parent = nullptr);

    // The operation view of a page; an empty view for a page not built yet.
    static QWidget *operationView(AppPage page, AppController &controller, ViewSettings &settings);

    // The frame of a page, made now if it was not yet.
    PageCenter *pageCenter(AppPage page);
    // The inspector of a page, made now if it was not yet.
    Inspector *inspector(AppPage page);

    KeepAlivePages *pages() const { return pages_; }
    KeepAlivePages *inspectors() const { return inspectors_; }
    LeftRail *rail() const { return rail_; }
    PageBar *pageBar() const { return bar_; }
    // Slides the inspector column in and out (0.18 s, ease in and out).
    QVariantAnimation *inspectorSlide() const { return slide_; }
    QWidget *inspectorColumn() const { return inspectorColumn_; }
    static constexpr int inspectorWidth = 390;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void slideInspector(bool shown);


    AppController &controller_;
    ViewSettings &settings_;
    LeftRail *rail_ = nullptr;
    KeepAlivePages *pages_ = nullptr;
    QWidget *inspectorDivider_ = nullptr;
    QWidget *inspectorColumn_ = nullptr;
    KeepAlivePages *inspectors_ = nullptr;
    PageBar *bar_ = nullptr;
    QVariantAnimation *slide_ = nullptr;
    bool inspectorShown_ = true;  // where the column is, or is going
};

} // namespace tvx
