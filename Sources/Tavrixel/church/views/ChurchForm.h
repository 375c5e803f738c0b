#pragma once

#include "church/ChurchSettings.h"
#include "graphics/views/BoundForm.h"
#include "graphics/views/FieldBindings.h"
#include "widgets/FlowRow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace tvx {

class ChurchController;
class PlacementSliders;

// The base of the church tabs: every control is bound into the controller's
// church settings, and the whole form reads them again whenever the church
// group publishes a change, whoever made it.
class ChurchForm : public BoundForm {
    Q_OBJECT
public:
    explicit ChurchForm(ChurchController &c, QWidget *parent = nullptr);

protected:
    // The whole church settings; a write stores, pushes and saves.
    Binding<ChurchSettings> settings() const;
    // One field of the church settings.
    template <class F>
    Binding<F> church(F ChurchSettings::*member) const
    {
        return bind::field(settings(), member);
    }

    // One text of the card with id `*selection` in one of the settings' card
    // lists (first match). Reads empty and writes nothing while no card has
    // that id; a write stores the whole settings.
    template <class Card>
    Binding<QString> cardText(std::vector<Card> ChurchSettings::*list, const std::optional<QUuid> *selection,
                              QString Card::*member) const
    {
        const Binding<ChurchSettings> all = settings();
        return {[all, list, selection, member] {
                    if (!*selection)
                        return QString();
                    const ChurchSettings s = all();
                    for (const Card &card : s.*list)
                        if (card.id == **selection)
                            return card.*member;
                    return QString();
                },
                [all, list, selection, member](const QString &value) {
                    if (!*selection)
                        return;
                    ChurchSettings s = all();
                    for (Card &card : s.*list)
                        if (card.id == **selection) {
                            card.*member = value;
                            all.write(s);
                            return;
                        }
                }};
    }

    // A row of exclusive buttons bound to an enumeration, one per entry; in
    // a narrow column the last ones go on under the first.
    template <class E>
    QWidget *segmented(Binding<E> value, const std::vector<std::pair<E, QString>> &entries)
    {
        auto *row = new QWidget(this);
        auto *h = new FlowRow(row);
        h->setSpacing(0);
        std::vector<QPushButton *> buttons;
        for (const auto &[v, text] : entries) {
            auto *b = new QPushButton(text, row);
            b->setObjectName(text);
            b->setCheckable(true);
            h->addWidget(b);
            buttons.push_back(b);
            connect(b, &QPushButton::clicked, this, [value, v = v, b] {
                value.write(v);
                b->setChecked(value() == v);
            });
        }
        onRefresh([buttons, entries, value] {
            const E now = value();
            for (size_t i = 0; i < buttons.size(); ++i)
                buttons[i]->setChecked(entries[i].first == now);
        });
        return row;
    }

    // A caption-size hint in the secondary colour, wrapping.
    QLabel *hint(const QString &text);
    // A button with a small label.
    QPushButton *smallButton(const QString &label);
    // Placement sliders kept in step with the settings.
    PlacementSliders *placement(Binding<Placement> value, double lo, double hi);
    // The leading column of a tab: 12 points between blocks.
    QBoxLayout *column();

    ChurchController &c_;
};

// The last path component of a stored path, or `none`.
QString fileNameOr(const std::optional<QString> &path, const QString &none);

} // namespace tvx
