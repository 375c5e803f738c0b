#pragma once

#include "graphics/renderer/EditTarget.h"

namespace tvx {

// The media's share of the live edit in the preview: the look of the
// sponsors and the L-frame, and how a preview stages them.
EditLook mediaEditLook();

} // namespace tvx
