#pragma once

#include "graphics/SpreadsheetReader.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace tvx {

// One squad member as a sheet gives it; the football import turns these into
// its own player records.
struct SquadRow {
    QUuid id = QUuid::createUuid();
    int number = 0;
    QString name;      // never empty
    QString position;  // upper case, may be empty
    bool starter = false;
    bool captain = false;
    int yellowCards = 0;

    bool operator==(const SquadRow &) const = default;
};

// Spreadsheet rows to squad members: a header (Nº, Nome, Posição, Titular,
// Capitão, Amarelos and their synonyms) or fixed columns, or a plain list of
// names. Without a starter column the first eleven are the starting side.
class SquadSheet {
public:
    SquadSheet() = delete;

    static std::vector<SquadRow> players(const SheetRows &rows);
};

} // namespace tvx
