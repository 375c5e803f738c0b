#pragma once

#include "graphics/renderer/EditTarget.h"
#include "window/AppPage.h"

#include <QString>

#include <optional>
#include <vector>

namespace tvx {

// One section of the inspector as the operator finds it on a new
// installation: where it lives, its stored key, its heading, whether it
// starts open, and the on-air graphic its header edits.
struct InspectorEntry {
    AppPage page;
    QString key; // "inspetor.<page id>.<section id>"
    QString title;
    QString icon;
    bool openByDefault = false;
    std::optional<EditTarget> edit;
};

// The page's segment of the stored keys: "gc", "fut", "midia", "igr",
// "aud", "tx", "cfg".
QString inspectorPageID(AppPage page);
// Every section of every page, in page order and, within a page, in the
// order shown.
const std::vector<InspectorEntry> &inspectorTable();
std::vector<InspectorEntry> inspectorEntries(AppPage page);

} // namespace tvx
