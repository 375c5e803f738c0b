#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QStackedWidget;

namespace tvx {

class AppController;
class ViewSettings;

// The root view of the main window: the page bar, the page area and the
// inspector column. The lower-third, audio and stream pages are built; the others show their
// title until theirs are. Holds no state: the page and the inspector follow
// ViewSettings.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(AppController &controller, ViewSettings &settings, QWidget *parent = nullptr);

private:
    void refresh();

    AppController &controller_;
    ViewSettings &settings_;
    QStackedWidget *pages_ = nullptr;
    QWidget *lowerThirdPage_ = nullptr;
    QWidget *settingsPage_ = nullptr;
    QWidget *audioPage_ = nullptr;
    QWidget *streamPage_ = nullptr;
    QLabel *pageTitle_ = nullptr;
    QWidget *inspector_ = nullptr;
    QButtonGroup *pageButtons_ = nullptr;
};

} // namespace tvx
