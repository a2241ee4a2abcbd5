/*
 * Collects world points into a bounding box, fits that box into a page area at one scale, and
 * picks a round length for the scale bar. Points are added first, and the projection is then
 * computed from the finished box.
 */
#include "map_projection.h"

#include <algorithm>
#include <cmath>

namespace kerbo::track {

void WorldBounds::Add(double x, double y, double radius) {
    // One NaN or infinite coordinate would spoil the whole box, so such a point is skipped, while
    // a bad radius only counts as zero.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!std::isfinite(radius) || radius < 0) radius = 0;
    // The first point sets all four sides; taking the minimum with the initial values instead
    // could pull in a place where no point lies.
    if (empty) {
        minX = x - radius;
        maxX = x + radius;
        minY = y - radius;
        maxY = y + radius;
        empty = false;
        return;
    }
    minX = std::min(minX, x - radius);
    maxX = std::max(maxX, x + radius);
    minY = std::min(minY, y - radius);
    maxY = std::max(maxY, y + radius);
}

// Empty bounds become a square of minExtent around the origin. minExtent must be above zero, or a
// single point would lead to a division by zero.
MapProjection FitProjection(const WorldBounds& bounds, double maxWidth, double maxHeight,
                            double left, double top, double minExtent) {
    double minX = bounds.empty ? 0 : bounds.minX;
    double maxX = bounds.empty ? 0 : bounds.maxX;
    double minY = bounds.empty ? 0 : bounds.minY;
    double maxY = bounds.empty ? 0 : bounds.maxY;
    // Widen a narrow side about its centre.
    auto widen = [minExtent](double& low, double& high) {
        if (high - low >= minExtent) return;
        // With minExtent 10, the side from 10 to 14 has its centre at 12 and becomes 7 to 17.
        const double centre = (low + high) / 2;
        low = centre - minExtent / 2;
        high = centre + minExtent / 2;
    };
    widen(minX, maxX);
    widen(minY, maxY);
    const double worldWidth = maxX - minX;
    const double worldHeight = maxY - minY;

    MapProjection p;
    // The smaller ratio lets both sides fit, and using it for both axes keeps the shape
    // undistorted.
    p.scale = std::min(maxWidth / worldWidth, maxHeight / worldHeight);
    p.width = worldWidth * p.scale;
    p.height = worldHeight * p.scale;
    p.worldLeft = minX;
    p.worldTop = maxY;
    p.left = left + (maxWidth - p.width) / 2;
    p.top = top;
    return p;
}

// Gives the largest 1, 2 or 5 times a power of ten within a quarter of the width. For 1000 the
// target is 250 and the power 100: 500 is too long, so 200 is returned.
double ScaleBarLength(double worldWidth) {
    const double target = worldWidth / 4;
    // Written as a negation so that NaN, which fails every comparison, is caught along with zero
    // and negative widths before the logarithm.
    if (!(target > 0) || !std::isfinite(target)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    for (double step : {5.0, 2.0, 1.0}) {
        if (step * power <= target) return step * power;
    }
    return power;
}

}  // namespace kerbo::track
