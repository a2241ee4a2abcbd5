// The top-down projection of a track map: world x to the right, world y up
// (north), one scale for both axes so that the route keeps its shape.
#pragma once

namespace kerbo::track {

// The world area a map shows.
struct WorldBounds {
    bool empty = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    // Takes in a point with a radius around it; non-finite values are left
    // out, as they cannot be drawn.
    void Add(double x, double y, double radius = 0);
};

struct MapProjection {
    double scale = 1;  // picture units per world unit
    double worldLeft = 0;
    double worldTop = 0;  // the largest world y shown
    double left = 0;      // where worldLeft lands in the picture
    double top = 0;       // where worldTop lands
    double width = 0;     // size of the drawing area
    double height = 0;

    double X(double worldX) const { return left + (worldX - worldLeft) * scale; }
    double Y(double worldY) const { return top + (worldTop - worldY) * scale; }
};

// Fits the bounds into a drawing area at most `maxWidth` by `maxHeight`
// (whose top-left corner is at left, top), centred, each side at least
// `minExtent` world units so that a tiny or single-point track still maps.
MapProjection FitProjection(const WorldBounds& bounds, double maxWidth, double maxHeight,
                            double left, double top, double minExtent);

// A round length (1, 2 or 5 times a power of ten) of at most a quarter of
// `worldWidth`, for the scale bar.
double ScaleBarLength(double worldWidth);

}  // namespace kerbo::track
