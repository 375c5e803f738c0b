/*
 * Builds a three-column page for lower thirds and keeps its rundown and item editor in step with
 * the controller. A button or a rundown row calls the controller, and the lowerThirdsChanged
 * signal leads back to rebuildRundown and rebuildItemEditor, which read the state afresh. Both
 * rebuilds fill layouts that rundownColumn creates, so the columns have to exist before the first
 * rebuild. The controller is held by reference and captured by pointer, so it must outlive the
 * page.
 */
#include "window/LowerThirdPage.h"

#include "core/AppController.h"
#include "graphics/views/AnimationSettings.h"
#include "graphics/views/ClockSettings.h"
#include "graphics/views/CrawlSettings.h"
#include "graphics/views/GlobalStyleTab.h"
#include "graphics/views/ItemEditor.h"
#include "graphics/views/LayerButton.h"
#include "graphics/views/LogoSettings.h"
#include "graphics/views/OperatorPreview.h"
#include "graphics/views/RundownRow.h"
#include "graphics/views/SectionTitle.h"
#include "graphics/views/StyleEditorTab.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tvx {

namespace {

// A rundown line that selects its item when clicked.
class ClickableRow final : public QWidget {
public:
    ClickableRow(QWidget *row, std::function<void()> onClick) : onClick_(std::move(onClick))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Presses arrive here only when the wrapped row leaves them unhandled, since Qt passes an
    // ignored mouse event up to the parent. The base handler isn't called, so a press of another
    // button stops here with no effect.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

// The area takes ownership of the content. Being resizable, it lets the content follow the
// viewport and grow with its layout, so rows added later need no explicit resize.
QScrollArea *scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

// Later, not now: the widget asking for the change may be one of these.
void clear(QLayout *layout)
{
    // Empties the layout at once, so count() is already 0 while the widgets still await deletion.
    // Deleting a layout item doesn't delete its widget, hence the separate deleteLater(); hide()
    // keeps the old widget off the screen until then. A stretch has no widget, so only its item is
    // freed.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

LowerThirdPage::LowerThirdPage(AppController &controller, QWidget *parent)
    : QWidget(parent), controller_(controller)
{
    auto *columns = new QHBoxLayout(this);
    // The stretch factors share the width 3:4:4: of 1100 free pixels, with no size limit in the
    // way, the columns get 300, 400 and 400.
    columns->addWidget(previewColumn(), 3);
    columns->addWidget(rundownColumn(), 4);
    columns->addWidget(settingsColumn(), 4);

    connect(&controller_, &AppController::lowerThirdsChanged, this, [this] {
        rebuildRundown();
        rebuildItemEditor();
    });
    rebuildRundown();
    rebuildItemEditor();
}

QWidget *LowerThirdPage::previewColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(new SectionTitle(QStringLiteral("Prévia")));
    AppController *c = &controller_;
    // With no renderer the column has no preview, but the buttons below are still built.
    if (Renderer *renderer = controller_.renderer()) {
        auto *preview = new OperatorPreview(*renderer, [c] { return c->previewMode(); });
        preview->setMinimumHeight(200);
        layout->addWidget(preview);
    }
    // One button does both jobs: with an on-air ID the press takes the lower third out, without
    // one it puts it on air.
    auto *lower = new LayerButton(QStringLiteral("GC"), *c, [c] { return c->onAirID().has_value(); },
                                  [c] { c->onAirID() ? c->outLowerThird() : c->takeLowerThird(); });
    auto *crawl = new LayerButton(QStringLiteral("Letreiro"), *c, [c] { return c->crawlOn(); }, [c] { c->toggleCrawl(); });
    auto *logo = new LayerButton(QStringLiteral("Logo"), *c, [c] { return c->logoOn(); }, [c] { c->toggleLogo(); });
    auto *clock = new LayerButton(QStringLiteral("Relógio"), *c, [c] { return c->clockOn(); }, [c] { c->toggleClock(); });
    for (LayerButton *button : {lower, crawl, logo, clock})
        layout->addWidget(button);
    auto *clearAll = new QPushButton(QStringLiteral("Limpar tudo"));
    connect(clearAll, &QPushButton::clicked, c, [c] { c->clearAll(); });
    layout->addWidget(clearAll);
    layout->addStretch();
    return column;
}

QWidget *LowerThirdPage::rundownColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(new SectionTitle(QStringLiteral("Tarja selecionada")));
    // Fixes the editor's place above the rundown; rebuildItemEditor can then swap its content
    // without touching the rest of the column.
    itemEditorSlot_ = new QVBoxLayout;
    layout->addLayout(itemEditorSlot_);

    auto *header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Roteiro")), 1);
    AppController *c = &controller_;
    auto *add = new QPushButton(QStringLiteral("Nova"));
    auto *duplicate = new QPushButton(QStringLiteral("Duplicar"));
    auto *remove = new QPushButton(QStringLiteral("Apagar"));
    connect(add, &QPushButton::clicked, c, [c] { c->addItem(); });
    connect(duplicate, &QPushButton::clicked, c, [c] { c->duplicateSelected(); });
    connect(remove, &QPushButton::clicked, c, [c] { c->deleteSelected(); });
    for (QPushButton *button : {add, duplicate, remove})
        header->addWidget(button);
    layout->addLayout(header);

    auto *rows = new QWidget;
    rundownRows_ = new QVBoxLayout(rows);
    rundownRows_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrolling(rows), 1);
    return column;
}

QWidget *LowerThirdPage::settingsColumn()
{
    auto *settings = new QWidget;
    auto *layout = new QVBoxLayout(settings);
    layout->addWidget(new CrawlSettings(controller_));
    layout->addWidget(new LogoSettings(controller_));
    layout->addWidget(new ClockSettings(controller_));
    layout->addWidget(new AnimationSettings(controller_));
    layout->addStretch();

    auto *tabs = new QTabWidget;
    tabs->addTab(scrolling(settings), QStringLiteral("Camadas"));
    tabs->addTab(scrolling(new StyleEditorTab(controller_)), QStringLiteral("Estilos"));
    tabs->addTab(scrolling(new GlobalStyleTab(controller_)), QStringLiteral("Letreiro e relógio"));
    return tabs;
}

void LowerThirdPage::rebuildRundown()
{
    clear(rundownRows_);
    const auto onAir = controller_.onAirID();
    for (const LowerThird &item : controller_.rundown()) {
        const QString styleName = controller_.style(item).name;
        // With item B on air, rows A, B and C get false, true and false; with nothing on air the
        // ID is not read at all.
        auto *row = new RundownRow(item, styleName, onAir && *onAir == item.id);
        // Copied because the click comes after the loop's reference is gone.
        const QUuid id = item.id;
        AppController *c = &controller_;
        rundownRows_->addWidget(new ClickableRow(row, [c, id] { c->setSelection(id); }));
    }
    // clear() removed the old stretch too; it goes back after the rows to keep a short list at the
    // top.
    rundownRows_->addStretch();
}

void LowerThirdPage::rebuildItemEditor()
{
    // The editor is bound to one item; it is rebuilt only when the selection
    // moves, so typing in it never replaces it.
    const auto id = controller_.selection();
    // Going from item A to B replaces the editor, from A to none removes it, and any other change
    // while A stays selected returns here. With nothing selected the slot is empty, so the call
    // falls through and adds nothing.
    if (id == editorItem_ && itemEditorSlot_->count() > 0)
        return;
    editorItem_ = id;
    clear(itemEditorSlot_);
    if (id)
        itemEditorSlot_->addWidget(new ItemEditor(controller_, *id));
}

} // namespace tvx
