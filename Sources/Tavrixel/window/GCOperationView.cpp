/*
 * Builds the operating page for lower thirds and keeps it equal to the controller's state. The
 * constructor creates all lasting widgets once, then connects the changed signals of the lower
 * thirds and the layers to refresh, which reads everything again. User input goes the other way:
 * buttons, menus, drops and clicks call the controller or its state and do not touch the display
 * themselves. Because refresh also sets controls that report changes, the filling_ flag and
 * comparisons before writing keep its own updates from being taken for user input. The editor and
 * the on-air row are replaced only when what they stand for differs.
 */
#include "window/GCOperationView.h"

#include "controller/LowerThirdsController.h"
#include "widgets/ActionRow.h"
#include "widgets/DropMove.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ShownText.h"
#include "widgets/Hairline.h"
#include "graphics/views/ItemEditor.h"
#include "widgets/OpCard.h"
#include "widgets/RowMove.h"
#include "graphics/views/RundownDelegate.h"
#include "graphics/views/RundownModel.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tvx {

namespace {

// The rundown list: a drop moves rows through the controller, never inside
// the list itself, so the list always shows the controller's order.
class RundownList final : public DropMove<QListView> {
public:
    RundownList()
    {
        // One height for every line: a long rundown needs no measuring.
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
        setAlternatingRowColors(true);
        setContextMenuPolicy(Qt::CustomContextMenu);
        setFrameShape(QFrame::NoFrame);
        // Makes the scroll bar count pixels, so the value that refreshList saves and puts back is
        // an exact position and not a whole row.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
};

// The on-air lamp: a circle 10 pixels wide, drawn 3 pixels down in a widget of 10 by 13. The gap
// lowers it towards the first line of text, as refreshOnAir aligns it to the top of the row.
class Dot final : public QWidget {
public:
    explicit Dot(QColor color) : color_(color) { setFixedSize(10, 13); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(0, 3, 10, 10));
    }

private:
    QColor color_;
};

QFrame *divider()
{
    return new Hairline(QColor(128, 128, 128, 90));
}

// The icon is all the button shows, so the tooltip carries its name. The button has no parent yet;
// it gets one from the layout it is added to.
QToolButton *toolButton(const QString &icon, const QString &help)
{
    auto *button = new QToolButton;
    button->setIcon(symbol(icon));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(help);
    button->setAutoRaise(true);
    return button;
}

// Later, not now: the widget asking for the change may be one of these.
void clear(QLayout *layout)
{
    // takeAt shortens the layout on each pass, so index 0 is the next item until nothing is left.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once because deleteLater keeps the widget alive until control is back in
            // the event loop; until then it would show together with its replacement.
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A layout does not own the widgets placed in it, so a nested one is emptied first;
            // deleting it alone would leave its labels behind as children of the row.
            clear(inner);
        }
        // takeAt gives up ownership of the item. For a nested layout the item is the layout
        // itself, so this deletes it as well.
        delete item;
    }
}

} // namespace

GCOperationView::GCOperationView(LowerThirdsController &controller, QColor tint, QWidget *parent)
    : QWidget(parent), c_(controller), tint_(tint)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(actionRow());
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(rundownCard(), 1); // the list takes the height left
    cards->addWidget(selectedCard(), 0, Qt::AlignTop);
    stack->addLayout(cards, 1);

    // Either state leads to the same full refresh, since the list, the footer, the editor and the
    // on-air row may each depend on the change. All widgets they write to must exist by now.
    connect(&c_.lowerThirds(), &LowerThirdsState::changed, this, &GCOperationView::refresh);
    connect(&c_.layers(), &LayersState::changed, this, &GCOperationView::refresh);
    // The signals report later changes only; this call shows the state as it is at the start.
    refresh();
}

ActionButton *GCOperationView::button(const QString &title) const { return buttons_->button(title); }

QWidget *GCOperationView::actionRow()
{
    buttons_ = new ActionRow;
    // The lambdas are kept by the buttons after this method returns, so they copy a pointer to the
    // controller, which must outlive them.
    LowerThirdsController *c = &c_;
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor red(255, 59, 48);
    struct Setup {
        ActionButton::Look look;
        std::function<bool()> lit;
        std::function<void()> action;
    };
    // One row per button: its look, the test that lights it and the action of a click. TAKE has an
    // empty test because it is never lit by state.
    const std::vector<Setup> setups{
        {{QStringLiteral("TAKE"), QStringLiteral("Ctrl+Enter  coloca no ar"), QStringLiteral("play.fill"), accent, true, 64},
         {},
         [c] { c->takeLowerThird(); }},
        {{QStringLiteral("TIRAR"), QStringLiteral("Ctrl+Shift+Enter"), QStringLiteral("stop.fill"), red, false, 64},
         [c] { return c->lowerThirds().onAirID().has_value(); },
         [c] { c->outLowerThird(); }},
        {{QStringLiteral("Letreiro"), QStringLiteral("Ctrl+1"), {}, tint_, false, 64},
         [c] { return c->layers().crawlOn(); },
         [c] { c->toggleCrawl(); }},
        {{QStringLiteral("Logo"), QStringLiteral("Ctrl+2"), {}, tint_, false, 64},
         [c] { return c->layers().logoOn(); },
         [c] { c->toggleLogo(); }},
        {{QStringLiteral("Relógio"), QStringLiteral("Ctrl+3"), {}, tint_, false, 64},
         [c] { return c->layers().clockOn(); },
         [c] { c->toggleClock(); }},
    };
    for (const Setup &setup : setups) {
        ActionButton *button = buttons_->add(setup.look, setup.action);
        // An empty test is skipped, as there would be nothing to call. The others follow both
        // states because TIRAR's test reads the lower thirds while those of the three layer
        // buttons read the layers, and one loop serves both kinds.
        if (setup.lit) {
            button->follow(&c_.lowerThirds(), &LowerThirdsState::changed, setup.lit);
            button->follow(&c_.layers(), &LayersState::changed, setup.lit);
        }
    }
    return buttons_;
}

QWidget *GCOperationView::rundownCard()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Two names for one object: onMove is set through the derived type, while the rest of the
    // class knows it as a plain QListView.
    auto *list = new RundownList;
    list_ = list;
    model_ = new RundownModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new RundownDelegate(list_));
    // A drop ends in moveRows, which changes the rundown in the state; the model gets the new
    // order through refreshList.
    list->onMove = [this](std::vector<int> rows, int destination) { moveRows(rows, destination); };
    list_->setMinimumHeight(160);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // refreshList sets the flag while it fills and selects rows. Without this check, the
        // selection lost or set during the filling would be stored as if the operator had clicked.
        if (filling_)
            return;
        const QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
        // The list selects a single row, so the front index is the whole choice. No row is stored
        // as no selection, not as the last one chosen.
        if (chosen.isEmpty())
            c_.lowerThirds().setSelection(std::nullopt);
        else
            c_.lowerThirds().setSelection(chosen.front().data(RundownModel::IdRole).toUuid());
    });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A click in the empty space below the last row gives an invalid index, and no menu opens.
        const QModelIndex at = list_->indexAt(pos);
        if (!at.isValid())
            return;
        // Each click builds a new menu as a child of the view. It is deleted once exec returns;
        // otherwise the menus would pile up until the view goes.
        QMenu *menu = rowMenu(at.data(RundownModel::IdRole).toUuid());
        menu->exec(list_->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    });
    stack->addWidget(list_, 1);
    stack->addWidget(divider());

    auto *footer = new QWidget;
    footer->setFixedHeight(32);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    footerIcon_ = new QLabel;
    footerIcon_->setPixmap(symbol(QStringLiteral("link"), Tally::ready()).pixmap(14, 14));
    row->addWidget(footerIcon_);
    // footer_ is declared as a QLabel, but refreshFooter casts it back to ElidedLabel, so the
    // object created here must stay of that type.
    auto *text = new ElidedLabel(Qt::ElideMiddle);
    text->setFont(view::captionFont());
    footer_ = text;
    row->addWidget(footer_, 1);
    autoAdvance_ = new QCheckBox(QStringLiteral("Avançar após TAKE"));
    autoAdvance_->setFont(view::captionFont());
    connect(autoAdvance_, &QCheckBox::toggled, this, [this](bool on) {
        // refreshFooter also switches the box, which fires toggled. Then the value already matches
        // the state and is not written back.
        if (on != c_.lowerThirds().autoAdvance())
            c_.lowerThirds().setAutoAdvance(on);
    });
    row->addWidget(autoAdvance_);
    stack->addWidget(footer);

    return new OpCard(QStringLiteral("Roteiro"), content, rundownTools());
}

QWidget *GCOperationView::rundownTools()
{
    auto *tools = new QWidget;
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    LowerThirdsController *c = &c_;
    auto *add = toolButton(QStringLiteral("plus"), QStringLiteral("Nova tarja"));
    auto *duplicate = toolButton(QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicar"));
    auto *remove = toolButton(QStringLiteral("minus"), QStringLiteral("Excluir"));
    // With the controller as context object, these connections end when either the button or the
    // controller is destroyed.
    connect(add, &QToolButton::clicked, c, [c] { c->addItem(); });
    connect(duplicate, &QToolButton::clicked, c, [c] { c->duplicateSelected(); });
    connect(remove, &QToolButton::clicked, c, [c] { c->deleteSelected(); });
    for (QToolButton *b : {add, duplicate, remove})
        row->addWidget(b);

    auto *sheet = new QToolButton;
    sheet->setObjectName(QStringLiteral("planilha"));
    sheet->setText(QStringLiteral("Planilha"));
    sheet->setIcon(symbol(QStringLiteral("tablecells")));
    sheet->setIconSize(QSize(14, 14));
    sheet->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sheet->setPopupMode(QToolButton::InstantPopup);
    sheet->setAutoRaise(true);
    sheetMenu_ = new QMenu(sheet);
    sheet->setMenu(sheetMenu_);
    // Filled anew at each opening, because two of its entries are there only while a sheet is
    // linked.
    connect(sheetMenu_, &QMenu::aboutToShow, this, &GCOperationView::fillSheetMenu);
    row->addWidget(sheet);
    return tools;
}

void GCOperationView::fillSheetMenu()
{
    // The actions of the last opening belong to the menu and are deleted here; without this, every
    // opening would add the whole set again.
    sheetMenu_->clear();
    LowerThirdsController *c = &c_;
    sheetMenu_->addAction(QStringLiteral("Importar planilha (adicionar ao roteiro)…"), c, [c] { c->importSheet(); });
    sheetMenu_->addAction(QStringLiteral("Vincular planilha (substitui e atualiza sozinho)…"), this,
                          [this] { linkSheet(); });
    if (c_.lowerThirds().linkedSheetPath()) {
        sheetMenu_->addAction(QStringLiteral("Recarregar agora"), c, [c] { c->reloadLinkedSheet(true); });
        sheetMenu_->addAction(QStringLiteral("Desvincular planilha"), c, [c] { c->unlinkSheet(); });
    }
    sheetMenu_->addSeparator();
    sheetMenu_->addAction(QStringLiteral("Exportar roteiro (.csv)…"), c, [c] { c->exportRundown(); });
}

void GCOperationView::linkSheet() { c_.linkSheet(); }

QWidget *GCOperationView::selectedCard()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);
    // editorBox_ and onAirRow_ are lasting shells: refreshEditor and refreshOnAir swap only their
    // contents. The order in the card stays fixed, and so do the pointers given out by editorSlot
    // and onAirRow.
    editorBox_ = new QWidget;
    editorLayout_ = new QVBoxLayout(editorBox_);
    editorLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(editorBox_);
    stack->addWidget(divider());
    onAirRow_ = new QWidget;
    // The layout attaches itself to onAirRow_. refreshOnAir fetches it with layout() and casts it
    // to QHBoxLayout, so both places must agree on the type.
    new QHBoxLayout(onAirRow_);
    onAirRow_->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(onAirRow_);
    stack->addStretch(1);
    auto *card = new OpCard(QStringLiteral("Item selecionado"), content);
    card->setFixedWidth(290);
    return card;
}

std::vector<LowerThird> GCOperationView::moved(std::vector<LowerThird> list, const std::vector<int> &offsets,
                                               int destination)
{
    return movedRows(list, offsets, destination);
}

void GCOperationView::moveRows(const std::vector<int> &offsets, int destination)
{
    // Works on a copy of the rundown, so the state is untouched until setRundown.
    std::vector<LowerThird> next = moved(c_.lowerThirds().rundown(), offsets, destination);
    // Only the ids are compared, in order, because a move changes no item's content. A row dropped
    // back in its own place gives the same sequence, and the state is not written.
    const bool same = std::equal(next.begin(), next.end(), c_.lowerThirds().rundown().begin(), c_.lowerThirds().rundown().end(),
                                 [](const LowerThird &a, const LowerThird &b) { return a.id == b.id; });
    if (!same)
        c_.lowerThirds().setRundown(next);
}

QMenu *GCOperationView::rowMenu(const QUuid &id)
{
    auto *menu = new QMenu(this);
    LowerThirdsController *c = &c_;
    // Turns a controller operation without arguments into a menu action for one row: it selects
    // the row's item first, then runs the operation. The id is copied, so the action still means
    // the same item if rows move while the menu is open.
    const auto on = [c, id](void (LowerThirdsController::*operation)()) {
        return [c, id, operation] {
            c->lowerThirds().setSelection(id);
            (c->*operation)();
        };
    };
    menu->addAction(QStringLiteral("Colocar no ar"), c, on(&LowerThirdsController::takeLowerThird));
    menu->addAction(QStringLiteral("Duplicar"), c, on(&LowerThirdsController::duplicateSelected));
    QAction *remove = menu->addAction(QStringLiteral("Excluir"), c, on(&LowerThirdsController::deleteSelected));
    remove->setIcon(symbol(QStringLiteral("minus"), Tally::onAir()));
    return menu;
}

void GCOperationView::refresh()
{
    refreshList();
    refreshFooter();
    refreshEditor();
    refreshOnAir();
}

void GCOperationView::refreshList()
{
    const auto onAir = c_.lowerThirds().onAirID();
    const auto &rundown = c_.lowerThirds().rundown();
    std::vector<RundownEntry> entries;
    entries.reserve(rundown.size());
    for (const LowerThird &item : rundown)
        entries.push_back({item.id, shown::head(item.title), shown::head(item.subtitle), c_.style(item).name,
                           onAir && *onAir == item.id});
    // From here to the reset below, the selection handler ignores what the list reports. A new
    // early return in between would leave the flag set, and clicks would no longer select
    // anything.
    filling_ = true;
    // Rows that stay keep their place on screen; a change far below the
    // visible rows moves nothing.
    const int scroll = list_->verticalScrollBar()->value();
    model_->setEntries(std::move(entries));
    list_->verticalScrollBar()->setValue(scroll);
    // Asked from the controller after the new rows are in, since the selected item may now have
    // another position or none.
    const auto selected = c_.selectedItemIndex();
    QItemSelectionModel *selection = list_->selectionModel();
    if (selected) {
        const QModelIndex wanted = model_->index(*selected);
        // A new current row can make the view scroll to it, so the list is left alone when the
        // right row is already chosen. Both tests are needed: a row can be current without being
        // selected.
        if (list_->currentIndex() != wanted || !selection->isSelected(wanted))
            selection->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    } else {
        // Clears the selection but leaves the current index, which is one way to reach the case
        // tested above.
        selection->clearSelection();
    }
    filling_ = false;
}

void GCOperationView::refreshFooter()
{
    // The cast is not checked; it relies on rundownCard having stored an ElidedLabel.
    auto *text = static_cast<ElidedLabel *>(footer_);
    const auto &linked = c_.lowerThirds().linkedSheetPath();
    footerIcon_->setVisible(linked.has_value());
    QPalette p = footer_->palette();
    if (linked) {
        text->setFullText(QFileInfo(*linked).fileName());
        p.setColor(QPalette::WindowText, Tally::ready().darker(115));
        footer_->setPalette(p);
    } else {
        text->setFullText(c_.lowerThirds().sheetStatus());
        // The empty palette drops the colour set for a linked sheet before the secondary look is
        // applied.
        footer_->setPalette(QPalette());
        view::setSecondary(footer_);
    }
    if (autoAdvance_->isChecked() != c_.lowerThirds().autoAdvance())
        autoAdvance_->setChecked(c_.lowerThirds().autoAdvance());
}

void GCOperationView::refreshEditor()
{
    const auto id = c_.lowerThirds().selection();
    // Kept apart from the id: if the selected item leaves the rundown while its id stays selected,
    // the id compares equal but exists turns false, and the editor gives way to the hint.
    const bool exists = c_.selectedItemIndex().has_value();
    // The editor is bound to one item; it is rebuilt only when the selection
    // moves, so typing in it never replaces it.
    if (exists == editorShown_ && id == editorItem_ && editorLayout_->count() > 0)
        return;
    // The first call gets here even with nothing selected: the stored values then equal the new
    // ones, but the layout is still empty.
    editorItem_ = id;
    editorShown_ = exists;
    clear(editorLayout_);
    if (exists) {
        // Reading id relies on selectedItemIndex giving an index only while a selection is set.
        editorLayout_->addWidget(new ItemEditor(c_, *id));
    } else {
        auto *hint = new QLabel(QStringLiteral("Selecione uma tarja no roteiro."));
        hint->setObjectName(QStringLiteral("placeholder"));
        hint->setWordWrap(true);
        view::setSecondary(hint);
        editorLayout_->addWidget(hint);
    }
}

void GCOperationView::refreshOnAir()
{
    const auto item = c_.onAirItem();
    // What the row shows of each text: a changed book is not compared whole.
    const QString signature = item ? item->id.toString() + shown::head(item->title) + QChar(0x1f)
                                         + shown::head(item->subtitle)
                                   : QString();
    // The separator keeps title "AB" without a subtitle apart from title "A" with subtitle "B".
    // With nothing on air the signature is empty, as it is at the start, so the count test is what
    // lets the first call build the row.
    if (signature == onAirSignature_ && onAirRow_->layout()->count() > 0)
        return;
    onAirSignature_ = signature;
    QLayout *row = onAirRow_->layout();
    clear(row);
    auto *hbox = static_cast<QHBoxLayout *>(row);
    hbox->setSpacing(8);
    hbox->addWidget(new Dot(item ? Tally::onAir() : Tally::off()), 0, Qt::AlignTop);
    if (item) {
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *mark = new QLabel(QStringLiteral("NO AR"));
        QFont mf = view::caption2Font();
        mf.setBold(true);
        mark->setFont(mf);
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(Tally::onAir().name()));
        texts->addWidget(mark);
        // A name or a role of any length keeps to two lines, cut with "…",
        // so the previews and buttons below never move.
        auto *heading = new ElidedLabel;
        heading->setObjectName(QStringLiteral("onAirTitle"));
        QFont tf = heading->font();
        tf.setWeight(QFont::DemiBold);
        heading->setFont(tf);
        heading->setMaxLines(onAirLines);
        heading->setFullText(item->title);
        texts->addWidget(heading);
        // No label for an empty subtitle, so the layout leaves no blank line or spacing for it.
        if (!item->subtitle.isEmpty()) {
            auto *sub = new ElidedLabel;
            sub->setObjectName(QStringLiteral("onAirSubtitle"));
            sub->setFont(view::calloutFont());
            sub->setMaxLines(onAirLines);
            sub->setFullText(item->subtitle);
            view::setSecondary(sub);
            texts->addWidget(sub);
        }
        hbox->addLayout(texts, 1);
    } else {
        auto *none = new QLabel(QStringLiteral("Nenhuma tarja no ar"));
        // The same object name as the heading of an item on air, so a lookup by name works in both
        // states.
        none->setObjectName(QStringLiteral("onAirTitle"));
        view::setSecondary(none);
        hbox->addWidget(none, 1, Qt::AlignTop);
    }
}

} // namespace tvx
