#pragma once

#include "widgets/RowList.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tvx {

// The list of a church tab's cards (verses, announcements): one row per card
// with a headline, one line of text, an optional symbol and an optional
// "NO AR" badge, in the settings' order.
class CardList final : public RowList {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        QString title;
        QString text; // only its first line is shown
        QString icon; // symbol name; empty: none
        bool onAir = false;
        bool operator==(const Row &) const = default;
    };

    explicit CardList(QWidget *parent = nullptr);

    // Shows the rows, `selected` chosen.
    void setRows(const std::vector<Row> &rows, const std::optional<QUuid> &selected);
    const std::vector<Row> &rows() const { return rows_; }

    // Called when the operator picks a row (or clears the choice).
    std::function<void(std::optional<QUuid>)> onChoose;

private:
    static QWidget *rowWidget(const Row &row);

    std::vector<Row> rows_;
};

} // namespace tvx
