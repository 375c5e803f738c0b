#pragma once

#include "football/Match.h"
#include "sheets/SpreadsheetReader.h"

#include <vector>

namespace tvx {

// Spreadsheet rows to squad members: a header (Nº, Nome, Posição, Titular,
// Capitão, Amarelos and their synonyms) or fixed columns, or a plain list of
// names. Without a starter column the first eleven are the starting side.
class SquadSheet {
public:
    SquadSheet() = delete;

    static std::vector<Player> players(const SheetRows &rows);
};

} // namespace tvx
