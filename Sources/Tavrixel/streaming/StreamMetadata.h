#pragma once

namespace tvx {

// What a publisher tells the server about its stream, and what sizes its
// send buffer.
struct StreamMetadata {
    int width = 1920;
    int height = 1080;
    double fps = 30;
    int videoKbps = 6000;
    int audioKbps = 160;
};

} // namespace tvx
