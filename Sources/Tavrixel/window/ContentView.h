#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;

namespace tvx {

class AppController;
class ViewSettings;

// The root view of the main window: the page bar, the page area and the
// inspector column. The pages themselves are not built yet; each shows its
// title. Holds no state: the page and the inspector follow ViewSettings.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(AppController &controller, ViewSettings &settings, QWidget *parent = nullptr);

private:
    void refresh();

    AppController &controller_;
    ViewSettings &settings_;
    QLabel *pageTitle_ = nullptr;
    QWidget *inspector_ = nullptr;
    QButtonGroup *pageButtons_ = nullptr;
};

} // namespace tvx
