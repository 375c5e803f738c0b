#pragma once

#include "controller/LowerThirdsController.h"
#include "core/GlobalStyle.h"
#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "graphics/views/FieldBindings.h"
#include "widgets/Binding.h"

#include <QUuid>

namespace tvx {

// Two-way links from the lower-third editors to the controller's fields
// (FieldBindings.h holds those of any group). Elements of the
// rundown and the style list are found by id, first match wins; a write to an
// element that has left its list changes nothing, any other write assigns the
// whole list back, so the field's observer runs once per change.
namespace bind {

// The rundown item with that id; an empty item when there is none.
Binding<LowerThird> item(LowerThirdsController &c, const QUuid &id);
// The style with that id; `LTStyle()` when there is none.
Binding<LTStyle> style(LowerThirdsController &c, const QUuid &id);
// Whether that style is the default one (the first style while no default is
// set). Writing true makes it the default; writing false does nothing.
Binding<bool> isDefaultStyle(LowerThirdsController &c, const QUuid &id);
Binding<GlobalStyle> global(LowerThirdsController &c);

} // namespace bind
} // namespace tvx
