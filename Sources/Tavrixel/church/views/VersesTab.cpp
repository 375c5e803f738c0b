/*
 * Runs the Bible verses page: a typed reference is previewed, turned into cards, and the cards are
 * listed, edited, reordered and put on air. The cards and the Bible choice live in the church
 * settings, while the tab itself keeps the selected card's id, the last failure message and the
 * split choice. User actions go to the controller or the state, and the refresh callbacks then
 * bring the widgets back in line. refreshTab() is registered first because it drops a selection
 * whose card is gone, and the callbacks after it read that selection.
 */
#include "church/views/VersesTab.h"

#include "church/views/CardList.h"
#include "controller/ChurchController.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlowRow.h"
#include "widgets/PlacementSliders.h"
#include "widgets/RowMove.h"
#include "widgets/SectionTitle.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
// More than three lines of the narrowest card ever show of a passage.
constexpr int previewRoom = 600;

// Spaces and tabs only: a line break stays part of the reference.
QString trimBlanks(const QString &text)
{
    // Narrows a window from both ends: two spaces, Jo 3:16 and a tab make 10 characters, from
    // stops at 2 and to at 9, which leaves the 7 of the reference. In a text of blanks alone from
    // reaches to, and the result is empty.
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}
} // namespace

// Builds the page from top to bottom and registers a refresh callback beside the widgets it
// serves. The final refresh fills the list, the version box and the button states for the first
// time.
VersesTab::VersesTab(ChurchController &c, QWidget *parent) : ChurchForm(c, parent)
{
    QBoxLayout *stack = column();
    // First, so every later reader sees a selection that still names a card.
    onRefresh([this] { refreshTab(); });

    // The Bible box.
    auto [bibleBox, bible] = group(QStringLiteral("Bíblia"));
    // The picker under its label and the import button: the card is narrow
    // at the smaller window size, and a Bible's name may be long.
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Versão"), this));
    versionRow->addStretch(1);
    auto *import = new QPushButton(QStringLiteral("Importar…"), this);
    import->setObjectName(import->text());
    versionRow->addWidget(import);
    bible->addLayout(versionRow);
    version_ = new QComboBox(this);
    // The box's minimum width comes from 12 characters and not from the longest Bible name, so a
    // long name cannot widen the card.
    version_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    version_->setMinimumContentsLength(12);
    WheelGuard::guard(version_);
    bible->addWidget(version_);
    // The activated signal comes only from a choice by the user. The refresh below can therefore
    // rebuild the list and set the index without writing the setting back.
    connect(version_, &QComboBox::activated, this, [this](int index) {
        church(&ChurchSettings::bibleFile).write(version_->itemData(index).toString());
    });
    connect(import, &QPushButton::clicked, this, [this] { c_.importBible(); });
    onRefresh([this] {
        // The list is rebuilt only if the file names differ from those already in the box, so an
        // ordinary refresh leaves the items alone. The first entry has an empty file name and
        // matches the Almeida item added below.
        QStringList values{QString()};
        values << c_.state().bibleNames();
        QStringList shown;
        for (int i = 0; i < version_->count(); ++i)
            shown << version_->itemData(i).toString();
        if (shown != values) {
            version_->clear();
            version_->addItem(QStringLiteral("Almeida (domínio público)"), QString());
            for (const QString &name : c_.state().bibleNames())
                version_->addItem(QFileInfo(name).completeBaseName(), name);
        }
        // A stored file that is no longer in the list gives index -1, and the box then shows no
        // choice.
        version_->setCurrentIndex(version_->findData(c_.state().settings().bibleFile));
    });

    status_ = hint(QString());
    bible->addWidget(status_);

    referenceRow_ = new QWidget(this);
    auto *refRow = new QHBoxLayout(referenceRow_);
    refRow->setContentsMargins(0, 0, 0, 0);
    query_ = new QLineEdit(referenceRow_);
    query_->setPlaceholderText(QStringLiteral("Referência: Jo 3:16, Sl 23:1-4, 1 Co 13:4-7, Rm 8:28,31"));
    auto *addButton = new QPushButton(QStringLiteral("Adicionar"), referenceRow_);
    addButton->setObjectName(addButton->text());
    auto *live = new QPushButton(QStringLiteral("No ar"), referenceRow_);
    live->setObjectName(live->text());
    live->setDefault(true);
    refRow->addWidget(query_, 1);
    refRow->addWidget(addButton);
    refRow->addWidget(live);
    bible->addWidget(referenceRow_);
    connect(query_, &QLineEdit::returnPressed, this, [this] { add(false); });
    // Runs at each change of the text and updates only the preview and the message, not the whole
    // tab. It also runs when add() clears the field.
    connect(query_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The failure spoke of the reference that was in the field.
        if (text.isEmpty())
            message_.reset();
        refreshFeedback();
    });
    connect(addButton, &QPushButton::clicked, this, [this] { add(false); });
    connect(live, &QPushButton::clicked, this, [this] { add(true); });

    auto *toggles = new FlowRow;
    split_ = new QCheckBox(QStringLiteral("Um cartão por versículo"), this);
    // The split choice is kept only in this box, so it starts checked each time the tab is built,
    // unlike the verse numbers toggle, which is bound to the settings.
    split_->setChecked(true);
    toggles->addWidget(split_);
    toggles->addWidget(toggle(QStringLiteral("Números entre versículos"), church(&ChurchSettings::verseNumbers)));
    bible->addLayout(toggles);

    preview_ = new QWidget(this);
    auto *previewStack = new QVBoxLayout(preview_);
    previewStack->setContentsMargins(0, 0, 0, 0);
    previewStack->setSpacing(2);
    // A pasted paragraph or a long list of references is cut to the card's
    // width, whole in the tooltip: the card never widens for it.
    previewRef_ = new ElidedLabel(preview_);
    QFont semibold = view::captionFont();
    semibold.setWeight(QFont::DemiBold);
    previewRef_->setFont(semibold);
    previewText_ = new QLabel(preview_);
    previewText_->setFont(view::captionFont());
    previewText_->setWordWrap(true);
    previewText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    view::setSecondary(previewText_);
    // At most three lines.
    previewText_->setMaximumHeight(QFontMetrics(view::captionFont()).lineSpacing() * 3);
    previewStack->addWidget(previewRef_);
    previewStack->addWidget(previewText_);
    bible->addWidget(preview_);
    feedback_ = new ElidedLabel(this);
    feedback_->setFont(view::captionFont());
    feedback_->setStyleSheet(QStringLiteral("color: #ff9500;"));
    bible->addWidget(feedback_);
    stack->addWidget(bibleBox);

    // The cards. In the page's narrow column the buttons go under the title.
    auto *header = new FlowRow;
    header->addWidget(new SectionTitle(QStringLiteral("Versículos do culto"), this));
    auto *buttons = new QWidget(this);
    auto *pair = new QHBoxLayout(buttons);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(6);
    // From here to the end of the constructor this local hides the member function add(); the
    // connections above that call it had to come before this line.
    auto *add = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Novo"), this);
    add->setObjectName(add->text());
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("minus"));
    remove->setIcon(symbol(QStringLiteral("minus")));
    remove->setToolTip(QStringLiteral("Remover o versículo escolhido"));
    pair->addWidget(add);
    pair->addWidget(remove);
    header->addWidget(buttons);
    header->setAlignment(buttons, Qt::AlignRight);
    stack->addLayout(header);
    connect(add, &QPushButton::clicked, this, [this] { select(c_.addVerse()); });
    connect(remove, &QToolButton::clicked, this, [this] {
        c_.removeVerse(selection_);
        // The id just removed must not stay selected; select() clears it and refreshes the list,
        // the editor and the buttons.
        select(std::nullopt);
    });
    onRefresh([this, remove] { remove->setEnabled(selection_.has_value()); });

    list_ = new CardList(this);
    list_->setFixedHeight(180);
    // A choice in the list also goes to the state as the last verse. Nothing is refreshed from
    // here directly.
    list_->onChoose = [this](std::optional<QUuid> id) {
        selection_ = id;
        c_.state().setLastVerseID(id);
    };
    list_->onMove = [this](std::vector<int> rows, int destination) { moveRows(rows, destination); };
    // The card is identified by the id stored in the item, so the menu acts on the row under the
    // pointer even if another one is selected. A click on empty space opens nothing.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QListWidgetItem *item = list_->itemAt(at)) {
            QMenu *menu = rowMenu(item->data(Qt::UserRole).toUuid());
            // popup() returns at once and the menu is a child of the tab, so without this each
            // right click would leave one more menu alive.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(list_->viewport()->mapToGlobal(at));
        }
    });
    stack->addWidget(list_);

    // On air and stepping.
    auto *airRow = new QHBoxLayout;
    auto *show = new QPushButton(symbol(QStringLiteral("play.fill")), QStringLiteral("Versículo no ar"), this);
    show->setObjectName(show->text());
    auto *hide = new QPushButton(symbol(QStringLiteral("stop.fill"), QColor(255, 59, 48)), QStringLiteral("Tirar"), this);
    hide->setObjectName(hide->text());
    airRow->addWidget(show, 1);
    airRow->addWidget(hide, 1);
    stack->addLayout(airRow);
    connect(show, &QPushButton::clicked, this, [this] {
        if (selection_)
            c_.showVerse(*selection_);
    });
    connect(hide, &QPushButton::clicked, this, [this] { c_.hideVerse(); });

    stepRow_ = new QWidget(this);
    auto *step = new FlowRow(stepRow_);
    auto *previous = new QPushButton(symbol(QStringLiteral("backward.fill")), QStringLiteral("Anterior"), stepRow_);
    previous->setObjectName(previous->text());
    auto *next = new QPushButton(symbol(QStringLiteral("forward.fill")), QStringLiteral("Próximo"), stepRow_);
    next->setObjectName(next->text());
    for (QPushButton *b : {previous, next})
        b->setFont(view::captionFont());
    step->addWidget(previous);
    step->addWidget(next);
    auto *stepHint = new QLabel(QStringLiteral("Botão direito num versículo: no ar direto."), stepRow_);
    stepHint->setFont(view::captionFont());
    view::setSecondary(stepHint);
    step->addWidget(stepHint);
    stack->addWidget(stepRow_);
    connect(previous, &QPushButton::clicked, this, [this] { c_.previousVerse(); });
    connect(next, &QPushButton::clicked, this, [this] { c_.nextVerse(); });
    onRefresh([this, show, hide, previous, next] {
        const bool onAir = c_.state().verseOnID().has_value();
        show->setEnabled(selection_.has_value());
        hide->setEnabled(onAir);
        stepRow_->setEnabled(onAir);
        // The argument is the direction, -1 for back and 1 for forward, and any need the
        // controller reports disables that button. With no verse on air the whole row is disabled,
        // whatever these two say.
        previous->setEnabled(!c_.verseStepNeeds(-1));
        next->setEnabled(!c_.verseStepNeeds(1));
    });

    // The selected card's editor.
    auto [editBox, edit] = group(QStringLiteral("Editar"));
    editor_ = editBox;
    // The binding receives the address of selection_ and not its value, so the two editors follow
    // the selected card without being bound again.
    edit->addWidget(lineEdit(cardText(&ChurchSettings::verses, &selection_, &Verse::reference),
                             QStringLiteral("Referência (ex.: João 3:16 — ARA)")));
    QPlainTextEdit *text = textEditor(cardText(&ChurchSettings::verses, &selection_, &Verse::text));
    text->setFixedHeight(90);
    edit->addWidget(text);
    stack->addWidget(editBox);

    auto [placeBox, place] = group(QStringLiteral("Posição e tamanho"));
    place->addWidget(placement(church(&ChurchSettings::versePlacement), 0.3, 1.6));
    stack->addWidget(placeBox);
    stack->addStretch(1);
    refresh();
}

// Searches by object name, which the constructor sets to the caption. The remove button is a
// QToolButton and is not found here.
QPushButton *VersesTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

// Use this for changes made by code: it refreshes the tab, so the list, the editor and the buttons
// agree with the new id at once.
void VersesTab::select(const std::optional<QUuid> &id)
{
    selection_ = id;
    refresh();
}

// Adds the typed reference as one card or one per verse, and puts it on air when goLive is set. A
// returned message means failure: the text then stays in the field to be corrected and the
// selection does not change.
void VersesTab::add(bool goLive)
{
    const QString reference = trimBlanks(query_->text());
    if (reference.isEmpty())
        return;
    message_ = c_.addVersesFromBible(reference, split_->isChecked(), goLive);
    if (!message_) {
        // Clearing the field fires textChanged, which already hides the preview; the refresh at
        // the end then shows the new cards.
        query_->clear();
        const auto &verses = c_.state().settings().verses;
        // The last card of the list becomes the selected one, and an empty list gives no
        // selection.
        selection_ = verses.empty() ? std::nullopt : std::optional<QUuid>(verses.back().id);
    }
    refresh();
}

// Reorders a copy of the verses and sets the settings as a whole. The selection is held by id and
// not by row, so it stays on the same card after the move.
void VersesTab::moveRows(const std::vector<int> &offsets, int destination)
{
    ChurchSettings s = c_.state().settings();
    s.verses = movedRows(s.verses, offsets, destination);
    c_.state().setSettings(s);
}

QMenu *VersesTab::rowMenu(const QUuid &id)
{
    auto *menu = new QMenu(this);
    // The id is captured by value and stays that of the clicked row. The second action takes no
    // id: it removes whatever verse is on air, even if the menu was opened on another card.
    menu->addAction(QStringLiteral("Colocar no ar"), this, [this, id] { c_.showVerse(id); });
    menu->addAction(QStringLiteral("Tirar do ar"), this, [this] { c_.hideVerse(); });
    return menu;
}

// Shows either the preview or the last failure, never both: once the typed text resolves to a
// passage, the old message is hidden even though it is still stored.
void VersesTab::refreshFeedback()
{
    const QString typed = query_->text();
    std::optional<Bible::Passage> passage;
    if (!trimBlanks(typed).isEmpty())
        passage = c_.cachedLookup(typed);
    preview_->setVisible(passage.has_value());
    if (passage) {
        previewRef_->setFullText(passage->reference);
        const QString text = passage->joined(true);
        // A passage over 600 characters is cut to that length and given an ellipsis, which spares
        // the label from laying out text it cannot show.
        previewText_->setText(text.size() > previewRoom ? text.left(previewRoom) + QChar(0x2026) : text);
    }
    feedback_->setVisible(!passage && message_.has_value());
    feedback_->setFullText(message_.value_or(QString()));
}

void VersesTab::refreshTab()
{
    const ChurchState &church = c_.state();
    status_->setText(church.bibleStatus());
    // References can be typed only once the state reports some Bible status text.
    referenceRow_->setEnabled(!church.bibleStatus().isEmpty());

    std::vector<CardList::Row> rows;
    // The id on air is optional and compares unequal to every card while nothing is on air, so no
    // row is marked then.
    for (const Verse &v : church.settings().verses)
        rows.push_back({v.id, v.reference, v.text, QString(), church.verseOnID() == v.id});
    // A selected card removed elsewhere ends the selection.
    if (selection_ && std::none_of(rows.begin(), rows.end(), [&](const CardList::Row &r) { return r.id == *selection_; }))
        selection_.reset();
    // Must come after the check above, so that the list is never given a selection missing from
    // its rows.
    list_->setRows(rows, selection_);
    editor_->setVisible(selection_.has_value());
    // Repeated here because the Bible may have changed since the last keystroke, and the same
    // reference can then give another passage or none.
    refreshFeedback();
}

} // namespace tvx
