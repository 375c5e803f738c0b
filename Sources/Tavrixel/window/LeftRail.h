#pragma once

#include <QFrame>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;

namespace tvx {

class AppController;
class ProjectBar;
class StreamDock;
class SwitcherPanel;
class TileButton;
class ViewSettings;

// One output of the rail: status dot, title (a click opens the outputs
// page), a line of status and the start/stop button.
class OutputTile final : public QFrame {
    Q_OBJECT
public:
    OutputTile(const QString &title, std::function<void()> action, std::function<void()> open,
               QWidget *parent = nullptr);

    void setOn(bool on);
    bool on() const { return on_; }
    QAbstractButton *titleButton() const { return title_; }
    QLabel *detail() const { return detail_; }
    TileButton *startStop() const { return startStop_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showOn(bool on);

    bool on_ = false;
    QAbstractButton *title_ = nullptr;
    QLabel *detail_ = nullptr;
    TileButton *startStop_ = nullptr;
};

// The column at the window's left, the same on every page: the project, the
// programme heading with "Limpar tudo", the operator preview where the page
// has no monitors of its own, the two outputs, the switcher while the stream
// has sources, and the live card at the foot. The preview shrinks (keeping
// 16:9) when the column runs short; the rail scrolls only when even that is
// not enough.
class LeftRail final : public QWidget {
    Q_OBJECT
public:
    LeftRail(AppController &controller, ViewSettings &settings, QWidget *parent = nullptr);

    ProjectBar *projectBar() const { return projectBar_; }
    QWidget *preview() const { return preview_; }
    QButtonGroup *previewModes() const { return modes_; }
    OutputTile *sdiTile() const { return sdi_; }
    OutputTile *screenTile() const { return screen_; }
    SwitcherPanel *switcher() const { return switcher_; }
    StreamDock *dock() const { return dock_; }
    QScrollArea *scroll() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    AppController &c_;
    ViewSettings &settings_;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    ProjectBar *projectBar_ = nullptr;
    QWidget *preview_ = nullptr;
    QButtonGroup *modes_ = nullptr;
    OutputTile *sdi_ = nullptr;
    OutputTile *screen_ = nullptr;
    SwitcherPanel *switcher_ = nullptr;
    StreamDock *dock_ = nullptr;
};

} // namespace tvx
