/*
 * Builds the form that edits the rotating announcements and keeps its widgets in step with the
 * church settings. Buttons and row moves act through the controller or write a changed copy of the
 * whole settings back to the state. ChurchForm ties the state's changed signal to refresh(), and
 * refreshTab() then redraws the rows, the buttons and the editor from the settings. The selection
 * lives only here and is a card's id, so changing it has to call refresh() itself.
 */
#include "church/views/AnnouncementsTab.h"

#include "church/views/CardList.h"
#include "controller/ChurchController.h"
#include "graphics/views/LayerButton.h"
#include "widgets/LabeledSlider.h"
#include "widgets/PlacementSliders.h"
#include "widgets/RowMove.h"
#include "widgets/SectionTitle.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

AnnouncementsTab::AnnouncementsTab(ChurchController &c, std::optional<QUuid> selection, QWidget *parent)
    : ChurchForm(c, parent), selection_(selection)
{
    QBoxLayout *stack = column();
    // First, so every later reader sees a selection that still names a card.
    onRefresh([this] { refreshTab(); });

    auto *header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Avisos em rodízio"), this));
    header->addStretch(1);
    auto *add = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Novo"), this);
    // button() looks buttons up by object name, so the name has to equal the label.
    add->setObjectName(add->text());
    remove_ = new QToolButton(this);
    remove_->setIcon(symbol(QStringLiteral("minus")));
    remove_->setToolTip(QStringLiteral("Remover o aviso escolhido"));
    header->addWidget(add);
    header->addWidget(remove_);
    stack->addLayout(header);
    connect(add, &QPushButton::clicked, this, [this] { select(c_.addAnnouncement()); });
    connect(remove_, &QToolButton::clicked, this, [this] {
        // The id is handed over before select() clears it; in the other order there would be
        // nothing to remove.
        c_.removeAnnouncement(selection_);
        select(std::nullopt);
    });

    list_ = new CardList(this);
    list_->setFixedHeight(160);
    // Replaces the custom menu policy that CardList sets in its constructor, so this has to follow
    // the construction.
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    list_->onChoose = [this](std::optional<QUuid> id) { select(id); };
    list_->onMove = [this](std::vector<int> rows, int destination) { moveRows(rows, destination); };
    stack->addWidget(list_);

    auto *airRow = new QHBoxLayout;
    // The button's lambdas keep this pointer, so the controller must outlive the button.
    ChurchController *ctl = &c_;
    onAir_ = new LayerButton(QStringLiteral("Avisos"), c_.state(), [ctl] { return ctl->state().announceOn(); },
                             [ctl] { ctl->toggleAnnouncements(); }, this);
    skip_ = new QToolButton(this);
    skip_->setIcon(symbol(QStringLiteral("forward.end.fill")));
    skip_->setToolTip(QStringLiteral("Próximo aviso"));
    airRow->addWidget(onAir_, 1);
    airRow->addWidget(skip_);
    stack->addLayout(airRow);
    connect(skip_, &QToolButton::clicked, this, [this] { c_.nextAnnouncement(); });

    stack->addWidget(slider(QStringLiteral("Tempo de cada"), church(&ChurchSettings::announceSeconds), 3, 30,
                            QStringLiteral("%.0f s")));

    auto [editBox, edit] = group(QStringLiteral("Editar aviso"));
    editor_ = editBox;
    // The bindings get the address of selection_, not its present value, so one pair of fields can
    // serve whichever card is chosen.
    edit->addWidget(
        lineEdit(cardText(&ChurchSettings::announcements, &selection_, &Announcement::title), QStringLiteral("Título")));
    QPlainTextEdit *body = textEditor(cardText(&ChurchSettings::announcements, &selection_, &Announcement::body));
    body->setFixedHeight(70);
    edit->addWidget(body);
    auto *imageRow = new QHBoxLayout;
    image_ = new QLabel(this);
    view::setSecondary(image_);
    // With the horizontal size hint ignored, a long file name cannot widen the tab; the label
    // takes the room the two buttons leave.
    image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *choose = new QPushButton(QStringLiteral("Imagem…"), this);
    choose->setObjectName(choose->text());
    dropImage_ = new QPushButton(QStringLiteral("Tirar"), this);
    dropImage_->setObjectName(dropImage_->text());
    imageRow->addWidget(image_, 1);
    imageRow->addWidget(choose);
    imageRow->addWidget(dropImage_);
    edit->addLayout(imageRow);
    stack->addWidget(editBox);
    connect(choose, &QPushButton::clicked, this, [this] {
        if (selection_)
            c_.chooseAnnouncementImage(*selection_);
    });
    connect(dropImage_, &QPushButton::clicked, this, [this] {
        if (!selection_)
            return;
        ChurchSettings s = c_.state().settings();
        // Looks the card up by id in the copy. If no card has that id, nothing is written back.
        for (Announcement &a : s.announcements)
            if (a.id == *selection_) {
                a.imagePath.reset();
                c_.state().setSettings(s);
                return;
            }
    });

    auto [placeBox, place] = group(QStringLiteral("Posição e tamanho"));
    place->addWidget(placement(church(&ChurchSettings::announcePlacement), 0.3, 1.6));
    stack->addWidget(placeBox);
    stack->addStretch(1);
    // Has to come last: refreshTab() uses the list, the buttons and the editor without null
    // checks.
    refresh();
}

// Searches child widgets at every depth; a label that no button carries gives nullptr.
QPushButton *AnnouncementsTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

// The id is not checked here; the refresh drops one that names no card.
void AnnouncementsTab::select(const std::optional<QUuid> &id)
{
    selection_ = id;
    refresh();
}

// Row numbers can index the settings' list directly, because refreshTab() adds one row per
// announcement in the same order. The selection follows its card through a move, being an id.
void AnnouncementsTab::moveRows(const std::vector<int> &offsets, int destination)
{
    ChurchSettings s = c_.state().settings();
    s.announcements = movedRows(s.announcements, offsets, destination);
    c_.state().setSettings(s);
}

void AnnouncementsTab::refreshTab()
{
    const ChurchState &church = c_.state();
    std::vector<CardList::Row> rows;
    const Announcement *chosen = nullptr;
    for (const Announcement &a : church.settings().announcements) {
        // A path that is set but empty counts as no image, as it does in fileNameOr().
        const bool hasImage = a.imagePath && !a.imagePath->isEmpty();
        rows.push_back({a.id, a.title, a.body, hasImage ? QStringLiteral("photo") : QStringLiteral("text.bubble"), false});
        if (selection_ == a.id)
            chosen = &a;
    }
    // Clears the id of a removed card before the list and the remove button read the selection
    // below.
    if (!chosen)
        selection_.reset();
    list_->setRows(rows, selection_);
    remove_->setEnabled(selection_.has_value());
    skip_->setEnabled(!c_.nextAnnouncementNeeds());
    editor_->setVisible(chosen != nullptr);
    if (chosen) {
        image_->setText(fileNameOr(chosen->imagePath, QStringLiteral("Sem imagem")));
        dropImage_->setEnabled(chosen->imagePath && !chosen->imagePath->isEmpty());
    }
}

} // namespace tvx
