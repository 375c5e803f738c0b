/*
 * Collects up to three pairs of players and hands them to the controller as one call. A refresh
 * fills the pickers from the chosen team's starters and reserves, keeping choices that are still
 * offered. The register button follows the pickers through updateButton(), and registering reads
 * them, clears them and then calls the controller.
 */
#include "football/views/SubstitutionBox.h"

#include "controller/FootballController.h"
#include "widgets/NamePicker.h"
#include "widgets/WheelGuard.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The first entry, "—", carries an empty QVariant, which is read here as no choice.
std::optional<QUuid> chosen(const QComboBox *box)
{
    const QVariant v = box->currentData();
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toUuid();
}

} // namespace

SubstitutionBox::SubstitutionBox(FootballController &c, QWidget *parent) : FootballForm(c, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto [box, stack] = group(QStringLiteral("Substituições (até 3 de uma vez)"));
    outer->addWidget(box);

    // The picker writes through setSide() and not straight into side_, so changing team also
    // clears the choices.
    stack->addWidget(sidePicker({[this] { return side_; }, [this](const Side &s) { setSide(s); }}));
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        auto *number = new QLabel(QStringLiteral("%1.").arg(i + 1), this);
        number->setFixedWidth(18);
        row->addWidget(number);
        row->addWidget(new QLabel(QStringLiteral("Sai"), this));
        outs_[size_t(i)] = new NamePicker(8, this);
        row->addWidget(outs_[size_t(i)], 1);
        row->addWidget(new QLabel(QStringLiteral("Entra"), this));
        ins_[size_t(i)] = new NamePicker(8, this);
        row->addWidget(ins_[size_t(i)], 1);
        for (QComboBox *b : {outs_[size_t(i)], ins_[size_t(i)]}) {
            WheelGuard::guard(b);
            connect(b, &QComboBox::currentIndexChanged, this, [this] { updateButton(); });
        }
        stack->addLayout(row);
    }
    register_ = tinted(QStringLiteral("Registrar substituição"), fbcolor::green, [this] { registerSubstitutions(); },
                       QStringLiteral("arrow.up.arrow.down"));
    register_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->addWidget(register_);

    onRefresh([this] {
        const Team &team = c_.state().match().team(side_);
        const auto starters = team.starters();
        const auto reserves = team.reserves();
        for (int i = 0; i < 3; ++i) {
            fill(outs_[size_t(i)], starters);
            fill(ins_[size_t(i)], reserves);
        }
        // fill() blocks the pickers' signals, so a choice lost in it would not update the button;
        // this call does.
        updateButton();
    });
    refresh();
}

// Texts and ids are parallel lists with "—" at index 0. The box must be a NamePicker, as the cast
// below relies on it.
void SubstitutionBox::fill(QComboBox *box, const std::vector<Player> &players)
{
    QStringList texts{QStringLiteral("—")};
    QVariantList ids{QVariant()};
    for (const Player &p : players) {
        texts << fbtext::player(p);
        ids << QVariant::fromValue(p.id);
    }
    // A choice survives a refresh while its player is still offered.
    const QVariant keep = box->currentData();
    const QSignalBlocker block(box);
    // On false the current selection is left as it is, with no index set.
    if (!static_cast<NamePicker *>(box)->setEntries(texts, ids))
        return;
    // findData gives -1 for a player no longer offered, and max turns that into 0, the "—" entry.
    const int at = keep.isValid() ? box->findData(keep) : 0;
    box->setCurrentIndex(std::max(at, 0));
}

// One player coming on is enough to enable the button; the player going off may stay open.
void SubstitutionBox::updateButton()
{
    bool anyIn = false;
    for (QComboBox *b : ins_)
        anyIn = anyIn || (b && chosen(b));
    if (register_)
        register_->setEnabled(anyIn);
}

void SubstitutionBox::setSide(Side side)
{
    if (side == side_)
        return;
    // Set before the refresh, which reads side_ to decide whose players to list.
    side_ = side;
    // A choice made for one team never reaches the other.
    clearChoices();
    refresh();
}

void SubstitutionBox::clearChoices()
{
    for (int i = 0; i < 3; ++i) {
        outs_[size_t(i)]->setCurrentIndex(0);
        ins_[size_t(i)]->setCurrentIndex(0);
    }
}

// Rows without a player coming on are skipped. With A for B in row 1, only a player going off in
// row 2 and nothing in row 3, one pair is passed on.
void SubstitutionBox::registerSubstitutions()
{
    std::vector<FootballController::SubChoice> pairs;
    for (int i = 0; i < 3; ++i) {
        const auto into = chosen(ins_[size_t(i)]);
        if (into)
            pairs.push_back({chosen(outs_[size_t(i)]), into});
    }
    const Side side = side_;
    // Clearing comes after the pairs are copied out and before the controller is called, so a
    // refresh caused by that call finds no old choice to keep.
    clearChoices();
    c_.addSubstitutions(side, pairs);
}

} // namespace tvx
