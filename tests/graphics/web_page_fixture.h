#pragma once

// A live state whose web-source layer covers the frame with one colour, so a
// frame's pixels show which state it was drawn from.

#include "church/ChurchGraphics.h"
#include "church/WebFrameStore.h"
#include "graphics/renderer/Renderer.h"

#include <QImage>

#include <memory>

namespace tvx::test {

inline void showPage(Renderer &renderer, QRgb premultiplied,
                     std::shared_ptr<WebFrameStore> store = std::make_shared<WebFrameStore>())
{
    QImage page(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    page.fill(premultiplied);
    store->set(page);
    renderer.setWebFrames(store);
    renderer.write([](GraphicsState &s) {
        s.edit<ChurchGraphics>().web = Fade{1, 1, 0, 0};
        s.edit<ChurchGraphics>().webSettings = {1920, 1080, {0.5, 0.5, 1}};
    });
}

} // namespace tvx::test
