// Floats from outside (files, the server, scripts) are made finite before
// anything keeps them: infinity would be written to files as "inf", which
// reads back as 0, and NaN compares with nothing.
#pragma once

#include <cmath>
#include <limits>

namespace kerbo::host {

// Beyond the float range: the largest finite value of the same sign; NaN: 0.
inline float FiniteFloat(float value) {
    if (std::isnan(value)) return 0.0f;
    if (std::isinf(value)) {
        return std::copysign(std::numeric_limits<float>::max(), value);
    }
    return value;
}

}  // namespace kerbo::host
