#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tvx {

class AppController;

// The lower-third page: the operator preview with the layer buttons, the
// selected item and the rundown, and the settings of crawl, logo, clock,
// timing and styles. Everything shown is read from the controller.
class LowerThirdPage final : public QWidget {
    Q_OBJECT
public:
    explicit LowerThirdPage(AppController &controller, QWidget *parent = nullptr);

private:
    QWidget *previewColumn();
    QWidget *rundownColumn();
    QWidget *settingsColumn();
    void rebuildRundown();
    void rebuildItemEditor();

    AppController &controller_;
    QVBoxLayout *rundownRows_ = nullptr;
    QVBoxLayout *itemEditorSlot_ = nullptr;
    std::optional<QUuid> editorItem_;
};

} // namespace tvx
