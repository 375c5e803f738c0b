#pragma once

#include "graphics/PictureStore.h"

namespace tvx {

// The web page's last captured image; the renderer keeps it for the web
// source's layer.
using WebFrameStore = PictureStore;

} // namespace tvx
