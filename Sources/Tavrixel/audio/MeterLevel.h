#pragma once

// A stereo peak meter reading, linear (1.0 = full scale).
namespace tvx {

struct MeterLevel {
    float l = 0;
    float r = 0;

    bool operator==(const MeterLevel &) const = default;
};

} // namespace tvx
