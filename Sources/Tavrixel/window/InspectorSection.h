#pragma once

#include "graphics/renderer/EditTarget.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

class QBoxLayout;

namespace tvx {

class ViewSettings;

// One collapsible section of the inspector: a header over its whole width
// (chevron, symbol, title, short summary) and the hosted settings view. The
// open state is kept per section in the user settings store; a section is
// built the first time it opens, so closed sections cost nothing.
class InspectorSection final : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString key; // "inspetor.gc.estilos"
        QString title;
        QString icon;
        bool openByDefault = false;
        std::function<QString()> summary; // none or empty: no summary
        std::function<QWidget *()> content;
        std::optional<EditTarget> edit = {}; // the graphic its header edits live
    };

    InspectorSection(Setup setup, QColor tint, ViewSettings &settings, QWidget *parent = nullptr);

    const Setup &setup() const { return setup_; }
    bool isOpen() const;
    void setOpen(bool open);
    // The hosted view; none until the section first opens.
    QWidget *content() const { return content_; }
    QToolButton *header() const { return header_; }
    // Beside the header, for the button that edits the section's graphic in
    // the preview; none when the section has no such graphic.
    QWidget *editSlot() const { return editSlot_; }
    // A live edit begun from the header shows the section's settings.
    void editBegan() { setOpen(true); }
    QString summaryText() const;
    void refresh();
    void refreshSummary();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrangeTitle();

    Setup setup_;
    QColor tint_;
    ViewSettings &settings_;
    QToolButton *header_ = nullptr;
    QLabel *chevron_ = nullptr;
    QLabel *summary_ = nullptr;
    QLabel *title_ = nullptr;
    QBoxLayout *titleLine_ = nullptr;  // the title, then the summary beside or under it
    QVBoxLayout *body_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *editSlot_ = nullptr;
    std::optional<bool> shownOpen_;
};

} // namespace tvx
