#pragma once

#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "sheets/SpreadsheetReader.h"

#include <vector>

namespace tvx {

// Spreadsheet rows to rundown items. Headers are found in Portuguese or
// English, with or without accents, in any case and order; without a header
// the columns are A = name, B = role, C = style. Never fails: an unusable
// sheet gives no items and the caller says so.
class RundownSheet {
public:
    RundownSheet() = delete;

    static std::vector<LowerThird> items(const SheetRows &rows, const std::vector<LTStyle> &styles);
};

} // namespace tvx
