#pragma once

#include "window/AppPage.h"
#include "window/StudioStage.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace tvx {

class AppController;
class EditBanner;
class EditMenu;
class FrameSlot;
class MonitorFrame;
class StudioPreviewView;
class TileButton;

// What a page offers its preview monitor, puts on air with TAKE, takes off
// with TIRAR, and whether its own layer is on air. Pages without a preview
// stage nothing and their buttons do nothing.
StudioStage studioStage(const AppController &c, AppPage page);
void studioTake(AppController &c, AppPage page);
void studioOut(AppController &c, AppPage page);
bool studioOnAir(const AppController &c, AppPage page);
// A graphic of `page` is being edited in the preview.
bool editingHere(const AppController &c, AppPage page);
// The frame slot of the camera on the preview bus; none while the stream
// pipeline is off, without a preview source, or while its feed is closed.
std::shared_ptr<FrameSlot> previewSlot(AppController &c);

// The strip over the pages that prepare graphics: the preview monitor (what
// TAKE would put on air, over the camera on the preview bus), the column of
// TAKE, TIRAR, CUT and AUTO, and the programme monitor.
class StudioMonitors final : public QWidget {
    Q_OBJECT
public:
    StudioMonitors(AppController &c, AppPage page, QWidget *parent = nullptr);
    ~StudioMonitors() override;

    AppPage page() const { return page_; }
    void refresh();

    StudioPreviewView *preview() const { return preview_; }
    QString previewTitle() const;
    QString previewCaption() const;
    QString programCaption() const;
    // "TAKE", "TIRAR", "CUT" or "AUTO".
    TileButton *tile(const QString &label) const;
    bool switchRowShown() const;
    EditBanner *banner() const { return banner_; }
    EditMenu *editMenu() const { return menu_; }
    // The programme monitor's picture: the composed programme while the
    // stream pipeline runs, the graphics on air over black otherwise.
    QWidget *programContent() const;

private:
    void refreshProgram();
    QImage mediaImage(const StudioStage &stage, QString &problem);

    AppController &c_;
    AppPage page_;
    MonitorFrame *previewFrame_ = nullptr;
    MonitorFrame *programFrame_ = nullptr;
    StudioPreviewView *preview_ = nullptr;
    EditBanner *banner_ = nullptr;
    EditMenu *menu_ = nullptr;
    QWidget *menuRow_ = nullptr;
    TileButton *take_ = nullptr;
    TileButton *out_ = nullptr;
    TileButton *cut_ = nullptr;
    TileButton *auto_ = nullptr;
    QWidget *switchRow_ = nullptr;
    QStackedWidget *program_ = nullptr;
    QWidget *programGraphics_ = nullptr;
    QWidget *programFrameMonitor_ = nullptr;
};

} // namespace tvx
