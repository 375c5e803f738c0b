/*
 * Edits one team and its squad at a time, with side_ choosing which. The team's fields read and
 * write through a binding that asks for the shown side at each use, while squad changes go to the
 * controller with side_. On refresh the squad list is compared by player id with the match and
 * rebuilt only when the two differ. The selection is held as a player id, not as a row, so it
 * outlives a rebuild or a reorder.
 */
#include "football/views/FootballTeamsView.h"

#include "controller/FootballController.h"
#include "football/views/PlayerRow.h"
#include "widgets/ColorRow.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/SectionTitle.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace tvx {

namespace {

// Suggestions for the "Modelos" menu only. The formation is stored as text, and choosing an entry
// writes the same team member that the formation field edits.
constexpr std::array<QLatin1StringView, 9> formations{
    QLatin1StringView("4-4-2"), QLatin1StringView("4-3-3"), QLatin1StringView("4-2-3-1"),
    QLatin1StringView("4-1-4-1"), QLatin1StringView("4-3-1-2"), QLatin1StringView("3-5-2"),
    QLatin1StringView("3-4-3"), QLatin1StringView("5-3-2"), QLatin1StringView("5-4-1")};

QToolButton *iconButton(QWidget *parent, const QString &icon, const QString &help)
{
    auto *b = new QToolButton(parent);
    b->setIcon(symbol(icon));
    b->setToolTip(help);
    b->setAutoRaise(true);
    return b;
}

} // namespace

FootballTeamsView::FootballTeamsView(FootballController &c, QWidget *parent) : FootballForm(c, parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    // The choice goes through setSide, so that changing team also clears the selection and the
    // import notice.
    stack->addWidget(segmented<Side>({[this] { return side_; }, [this](const Side &s) { setSide(s); }},
                                     {{Side::home, QStringLiteral("Mandante")}, {Side::away, QStringLiteral("Visitante")}}),
                     0, Qt::AlignLeft);

    // The team's fields always go through the side shown now.
    const Binding<Team> team{[this] { return teamBinding()(); }, [this](const Team &t) { teamBinding().write(t); }};
    auto [box, form] = group(QStringLiteral("Time"));
    // A club's official name is longer than its field: cut with "…" but while typed in.
    const auto field = [this, team](QString Team::*member, const QString &placeholder) {
        return lineEdit(new ElidedLineEdit, bind::field(team, member), placeholder);
    };
    auto *names = new QHBoxLayout;
    names->addWidget(field(&Team::name, QStringLiteral("Nome do time")), 1);
    auto *abbrev = new ElidedLineEdit;
    abbrev->setRoom(Team::shortRoom);
    lineEdit(abbrev, bind::field(team, &Team::short_), QStringLiteral("Sigla"));
    abbrev->setFixedWidth(70);
    names->addWidget(abbrev);
    form->addLayout(names);

    auto *coach = new QHBoxLayout;
    coach->addWidget(field(&Team::coach, QStringLiteral("Técnico")), 1);
    QLineEdit *formation = field(&Team::formation, QStringLiteral("Formação"));
    formation->setFixedWidth(90);
    coach->addWidget(formation);
    auto *models = new QToolButton(box);
    models->setText(QStringLiteral("Modelos"));
    models->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(models);
    const Binding<QString> formationValue = bind::field(team, &Team::formation);
    // Each entry becomes a QString that its action copies, since the action is triggered long
    // after this loop has ended.
    for (const QString f : formations)
        menu->addAction(f, this, [formationValue, f] { formationValue.write(f); });
    models->setMenu(menu);
    coach->addWidget(models);
    form->addLayout(coach);

    auto *colours = new QHBoxLayout;
    colours->setSpacing(14);
    colours->addWidget(colorRow(QStringLiteral("Principal"), bind::field(team, &Team::primary)));
    colours->addWidget(colorRow(QStringLiteral("Texto/número"), bind::field(team, &Team::secondary)));
    colours->addWidget(colorRow(QStringLiteral("Terceira"), bind::field(team, &Team::tertiary)));
    colours->addWidget(colorRow(QStringLiteral("Goleiro"), bind::field(team, &Team::gkColor)));
    colours->addStretch(1);
    form->addLayout(colours);

    auto *crestRow = new QHBoxLayout;
    // Held as a plain QLabel pointer, but it must stay an ElidedLabel: the refresh below casts it
    // back without a check.
    crest_ = new ElidedLabel(Qt::ElideMiddle, box);
    view::setSecondary(crest_);
    crestRow->addWidget(crest_, 1);
    crestRow->addWidget(button(QStringLiteral("Escolher escudo…"), [this] { c_.chooseCrest(side_); }));
    // An empty optional means no crest. Writing nullopt removes it, and the refresh then shows
    // "Sem escudo" and hides the remove button.
    const Binding<std::optional<QString>> crestPath = bind::field(team, &Team::crestPath);
    removeCrest_ = button(QStringLiteral("Remover"), [crestPath] { crestPath.write(std::nullopt); });
    crestRow->addWidget(removeCrest_);
    form->addLayout(crestRow);
    stack->addWidget(box);

    auto *header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Elenco"), this));
    count_ = new QLabel(this);
    count_->setFont(view::captionFont());
    header->addWidget(count_);
    header->addStretch(1);
    add_ = iconButton(this, QStringLiteral("plus"), QStringLiteral("Novo jogador"));
    connect(add_, &QToolButton::clicked, this, &FootballTeamsView::addPlayer);
    remove_ = iconButton(this, QStringLiteral("minus"), QStringLiteral("Remover jogador selecionado"));
    connect(remove_, &QToolButton::clicked, this, &FootballTeamsView::removeSelected);
    import_ = button(QStringLiteral("Importar planilha…"), [this] { importSquad(); });
    import_->setToolTip(QStringLiteral("Colunas: Número, Nome, Posição, Titular (S/N), Capitão (S/N), Amarelos"));
    header->addWidget(add_);
    header->addWidget(remove_);
    header->addWidget(import_);
    stack->addLayout(header);
    notice_ = caption(QString());
    notice_->hide();
    stack->addWidget(notice_);
    stack->addWidget(caption(QStringLiteral("Ordem dos titulares no campo: goleiro, depois defesa → ataque, cada linha da "
                                            "esquerda para a direita. Arraste para reordenar.")));

    // The headings take their widths and spacing from PlayerRow so that they stand above the
    // matching fields. A column changed there needs its heading changed here.
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(8, 0, 8, 0);
    columns->setSpacing(PlayerRow::spacing);
    const auto head = [this](const QString &text, int width, Qt::Alignment align) {
        auto *l = new QLabel(text, this);
        l->setFont(view::captionFont());
        view::setSecondary(l);
        l->setAlignment(align);
        // A width of 0 leaves the heading free to stretch, as the name column does.
        if (width > 0)
            l->setFixedWidth(width);
        return l;
    };
    columns->addWidget(head(QStringLiteral("Nº"), PlayerRow::numberWidth, Qt::AlignCenter));
    columns->addWidget(head(QStringLiteral("Nome"), 0, Qt::AlignLeft | Qt::AlignVCenter), 1);
    columns->addWidget(head(QStringLiteral("Pos."), PlayerRow::positionWidth, Qt::AlignCenter));
    columns->addWidget(head(QStringLiteral("Tit."), PlayerRow::flagWidth, Qt::AlignCenter));
    columns->addWidget(head(QStringLiteral("Cap."), PlayerRow::flagWidth, Qt::AlignCenter));
    columns->addWidget(head(QStringLiteral("Amar."), PlayerRow::cardsWidth, Qt::AlignCenter));
    stack->addLayout(columns);

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setAlternatingRowColors(true);
    list_->setMinimumHeight(240);
    stack->addWidget(list_, 1);
    // A null item leaves selected_ as it was, so losing the current row does not forget the
    // player. The remove button follows selected_, not the row.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            selected_ = item->data(Qt::UserRole).toUuid();
        remove_->setEnabled(selected_.has_value());
    });
    // The signal gives the first and last row moved, both included, so one dragged row with first
    // and last at 2 makes a count of 2 - 2 + 1 = 1.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                // The list is rebuilt from the match: leave the drop first.
                QMetaObject::invokeMethod(this, [this, first, last, to] { moved(first, last - first + 1, to); },
                                          Qt::QueuedConnection);
            });

    onRefresh([this] {
        const Team &t = c_.state().match().team(side_);
        const auto starters = t.starters().size();
        count_->setText(QStringLiteral("Titulares: %1 · Reservas: %2").arg(starters).arg(t.reserves().size()));
        // Eleven starters show in the muted colour. With 10 or 12 the text turns orange and the
        // "warning" property is true.
        count_->setStyleSheet(starters == 11 ? QStringLiteral("color: palette(placeholder-text);")
                                             : QStringLiteral("color: rgb(242,140,40);"));
        count_->setProperty("warning", starters != 11);
        // Only the file name of the stored path is shown: a path ending in "escudos/azul.png"
        // reads "azul.png".
        static_cast<ElidedLabel *>(crest_)->setFullText(t.crestPath ? QFileInfo(*t.crestPath).fileName()
                                                                    : QStringLiteral("Sem escudo"));
        removeCrest_->setVisible(t.crestPath.has_value());
        rebuildSquad();
        remove_->setEnabled(selected_.has_value());
    });
    refresh();
}

// Takes side_ as it is at the call. The constructor's binding calls this for each read and write
// instead of keeping the result, which is how the fields follow a change of side.
Binding<Team> FootballTeamsView::teamBinding() { return fbind::team(c_, side_); }

// Choosing the side already shown changes nothing, so the selection and the notice stay. Otherwise
// side_ must be set before the refresh, which reads it to fill the squad.
void FootballTeamsView::setSide(Side side)
{
    if (side == side_)
        return;
    side_ = side;
    // A selection never carries over to the other team.
    selected_.reset();
    // The notice tells of an import into the team that was shown before.
    notice_->hide();
    refresh();
}

// Sets the selection from code. An id with no row yet is still kept in selected_, and rebuildSquad
// calls this again once the rows are made, so the player is marked then. A null id clears the
// selection.
void FootballTeamsView::setSelectedPlayer(const std::optional<QUuid> &id)
{
    selected_ = id;
    // Keeps the row changes below from reaching the currentItemChanged handler, which would write
    // selected_ in turn. The handler's other job, enabling the remove button, is therefore done by
    // hand at the end.
    const QSignalBlocker block(list_);
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
    for (int i = 0; id && i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toUuid() == *id) {
            list_->setCurrentRow(i);
            list_->item(i)->setSelected(true);
        }
    remove_->setEnabled(selected_.has_value());
}

// Brings the list in line with the squad of the shown side. Changes inside a player do not alter
// the ids, so the rows stay and a field being typed in is not destroyed.
void FootballTeamsView::rebuildSquad()
{
    const std::vector<Player> &players = c_.state().match().team(side_).players;
    std::vector<QUuid> ids;
    for (const Player &p : players)
        ids.push_back(p.id);
    std::vector<QUuid> listed;
    for (int i = 0; i < list_->count(); ++i)
        listed.push_back(list_->item(i)->data(Qt::UserRole).toUuid());
    // Both tests are needed: shown_ is what was last built, while listed is what the list holds
    // after a drag. If C is dragged above A and B but the squad stays A, B, C, shown_ still
    // matches and only listed reveals the difference.
    if (ids == shown_ && listed == ids)
        return;
    shown_ = ids;
    const QSignalBlocker block(list_);
    list_->clear();
    for (const QUuid &id : ids) {
        auto *item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, id);
        // Without the drop flag on items, a dragged row lands between rows and not on one, so a
        // drag reorders the squad.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        // The row is made for the side and id of this moment; the list takes ownership of it
        // through setItemWidget and deletes it on clear().
        auto *row = new PlayerRow(c_, side_, id);
        item->setSizeHint(row->sizeHint() + QSize(0, 6));
        list_->setItemWidget(item, row);
    }
    // Clearing the list dropped its selection, so the player is marked again by id, wherever the
    // row now stands.
    setSelectedPlayer(selected_);
}

// Gives null for an index outside the list.
PlayerRow *FootballTeamsView::row(int index) const
{
    QListWidgetItem *item = list_->item(index);
    return item ? qobject_cast<PlayerRow *>(list_->itemWidget(item)) : nullptr;
}

// Turns the moved block into single offsets, so from 2 with count 2 gives 2 and 3. Emptying shown_
// makes the next refresh rebuild the rows from the match, whatever order the drop left in the
// list.
void FootballTeamsView::moved(int from, int count, int to)
{
    std::vector<int> offsets;
    for (int i = 0; i < count; ++i)
        offsets.push_back(from + i);
    // The list counts the destination before the move, as the squad does.
    shown_.clear();
    // With A, B, C, dropping A below C passes offset 0 and destination 3, although A ends at index
    // 2.
    c_.movePlayers(side_, offsets, to);
}

// Selects the new player at once, so the remove button then acts on that player.
void FootballTeamsView::addPlayer()
{
    const QUuid id = c_.addPlayer(side_);
    setSelectedPlayer(id);
}

// The selection is cleared after the removal, as its id no longer names a player in the squad;
// this also disables the remove button.
void FootballTeamsView::removeSelected()
{
    c_.removePlayer(side_, selected_);
    setSelectedPlayer(std::nullopt);
}

// A count of 0 or less hides the notice, so the message of an earlier import does not stay on
// show.
void FootballTeamsView::importSquad()
{
    const int count = c_.importSquad(side_);
    notice_->setVisible(count > 0);
    if (count > 0)
        notice_->setText(count == 1 ? QStringLiteral("1 jogador importado da planilha.")
                                    : QStringLiteral("%1 jogadores importados da planilha.").arg(count));
}

} // namespace tvx
