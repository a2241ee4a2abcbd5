/*
 * Draws a track as a self-contained SVG: header text, route line, checkpoints, objects and a scale
 * bar. The finite extent of checkpoints and objects is fitted into a fixed-width drawing area, and
 * the resulting projection is handed to each Append function, so that all layers share one scale.
 * These functions add to the same string, and their order decides what is painted on top. Points
 * with non-finite coordinates are skipped in every layer.
 */
#include "track_map.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "editor/object_catalogue.h"
#include "html_text.h"
#include "map_projection.h"

namespace kerbo::track {
namespace {

constexpr double kWidth = 800;
constexpr double kMargin = 40;
constexpr double kHeader = 70;
constexpr double kFooter = 50;
constexpr double kLabelRoom = 90;  // labels right of the easternmost points
// 800 - 2 * 40 - 90 leaves 630 picture units for the track itself.
constexpr double kDrawWidth = kWidth - 2 * kMargin - kLabelRoom;
constexpr double kDrawMaxHeight = 600;
constexpr double kMinExtent = 40;  // world units

std::string Num(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    // A small negative such as -0.04 rounds to "-0.0"; this gives it the same text as zero.
    if (text == "-0.0") text = "0.0";
    return text;
}

std::string Point(const MapProjection& p, double x, double y) {
    return Num(p.X(x)) + "," + Num(p.Y(y));
}

bool Finite(const data::Checkpoint& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

std::string ScaleText(double length) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g units", length);
    return buffer;
}

WorldBounds BoundsOf(const data::Track& track) {
    WorldBounds bounds;
    // `size` is a diameter, so half of it goes in as the radius and the whole circle fits the map,
    // not just its centre.
    for (const data::Checkpoint& c : track.checkpoints) bounds.Add(c.x, c.y, c.size / 2);
    for (const data::TrackObject& o : track.objects) bounds.Add(o.x, o.y);
    return bounds;
}

void AppendRoute(std::string& svg, const data::Track& track, const MapProjection& p) {
    svg +=
        "<polyline class=\"route\" fill=\"none\" stroke=\"#f5c542\" stroke-width=\"3\" "
        "stroke-linejoin=\"round\" points=\"";
    bool first = true;
    for (const data::Checkpoint& c : track.checkpoints) {
        // A skipped checkpoint leaves no gap in the line: its neighbours are joined directly.
        if (!Finite(c)) continue;
        if (!first) svg += ' ';
        svg += Point(p, c.x, c.y);
        first = false;
    }
    svg += "\"/>\n";
}

void AppendCheckpoints(std::string& svg, const data::Track& track, const MapProjection& p) {
    const std::size_t count = track.checkpoints.size();
    for (std::size_t i = 0; i < count; ++i) {
        const data::Checkpoint& c = track.checkpoints[i];
        if (!Finite(c)) continue;
        // A NaN, infinite or non-positive size gives radius 0, so the checkpoint still shows its
        // centre dot and number.
        const double radius = std::isfinite(c.size) && c.size > 0 ? c.size / 2 * p.scale : 0;
        const std::string x = Num(p.X(c.x));
        const std::string y = Num(p.Y(c.y));
        // Start and finish go by position in the full list, including checkpoints that are not
        // drawn. A single checkpoint is both: it takes the start colour and the label "1 Start
        // Finish".
        const bool start = i == 0;
        const bool finish = i + 1 == count;
        const char* colour = start ? "#3ccf6e" : finish ? "#ff5a5a" : "#4fc3f7";
        svg += "<circle class=\"checkpoint\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + Num(radius) +
               "\" fill=\"" + colour + "\" fill-opacity=\"0.25\" stroke=\"" + colour +
               "\" stroke-width=\"1.5\"/>\n";
        svg += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + (start || finish ? "6" : "3") +
               "\" fill=\"" + colour + "\"/>\n";
        // Numbers follow the track's own order, so if the second checkpoint is skipped the labels
        // run 1, 3.
        std::string label = std::to_string(i + 1);
        if (start) label += " Start";
        if (finish) label += " Finish";
        svg += "<text class=\"checkpoint-number\" x=\"" + Num(p.X(c.x) + 8) + "\" y=\"" +
               Num(p.Y(c.y) - 8) + "\" fill=\"" + colour +
               "\" font-size=\"13\" font-weight=\"bold\">" + label + "</text>\n";
    }
}

void AppendObjects(std::string& svg, const data::Track& track, const MapProjection& p) {
    for (const data::TrackObject& o : track.objects) {
        if (!std::isfinite(o.x) || !std::isfinite(o.y)) continue;
        const double x = p.X(o.x);
        const double y = p.Y(o.y);
        // A diamond reaching 5 picture units from its centre whatever the scale, with the name to
        // its right.
        svg += "<g class=\"object\"><path d=\"M" + Num(x) + "," + Num(y - 5) + " L" + Num(x + 5) +
               "," + Num(y) + " L" + Num(x) + "," + Num(y + 5) + " L" + Num(x - 5) + "," + Num(y) +
               " Z\" fill=\"#c792ea\"/><text x=\"" + Num(x + 7) + "\" y=\"" + Num(y + 4) +
               "\" fill=\"#c9b8e8\" font-size=\"11\">" + GbkToHtml(ObjectName(o.modelId)) +
               "</text></g>\n";
    }
}

void AppendScaleBar(std::string& svg, const MapProjection& p, double baseline) {
    // Dividing by the scale turns the drawn width back into world units. With a width of 630 and a
    // scale of 0.5 that is 1260; a quarter is 315, so the bar stands for 200 units and is drawn
    // 100 long, from x 40 to 140.
    const double length = ScaleBarLength(p.width / p.scale);
    const double x0 = kMargin;
    const double x1 = kMargin + length * p.scale;
    svg += "<g class=\"scale\" stroke=\"#e0e0e0\" stroke-width=\"2\"><line x1=\"" + Num(x0) +
           "\" y1=\"" + Num(baseline) + "\" x2=\"" + Num(x1) + "\" y2=\"" + Num(baseline) +
           "\"/><line x1=\"" + Num(x0) + "\" y1=\"" + Num(baseline - 5) + "\" x2=\"" + Num(x0) +
           "\" y2=\"" + Num(baseline + 5) + "\"/><line x1=\"" + Num(x1) + "\" y1=\"" +
           Num(baseline - 5) + "\" x2=\"" + Num(x1) + "\" y2=\"" + Num(baseline + 5) +
           "\"/></g>\n<text class=\"scale-label\" x=\"" + Num(x1 + 8) + "\" y=\"" +
           Num(baseline + 4) + "\" fill=\"#e0e0e0\" font-size=\"12\">" + ScaleText(length) +
           "</text>\n";
}

}  // namespace

// The catalogue's ids are compared as text, so the number is converted once before the search. An
// unlisted model gets a name such as "model 1234".
std::string ObjectName(int modelId) {
    const std::string id = std::to_string(modelId);
    for (const editor::CatalogueRow& row : editor::ObjectCatalogue) {
        if (id == row.modelId) return row.name;
    }
    return "model " + id;
}

bool IsDrawnMap(std::string_view contents) {
    // `substr` shortens to what is there, so contents shorter than the marker, even empty ones,
    // compare unequal.
    return contents.substr(0, kMapMarker.size()) == kMapMarker;
}

std::string TrackMapSvg(const data::Track& track) {
    // The drawing area starts at y 70 + 20 = 90, below the header text.
    const MapProjection p = FitProjection(BoundsOf(track), kDrawWidth, kDrawMaxHeight, kMargin,
                                          kHeader + kMargin / 2, kMinExtent);
    // Only the height varies with the track: the projection's height plus 160 for header, margins
    // and footer, so 760 at most when the area takes its full 600.
    const double height = kHeader + kMargin / 2 + p.height + kMargin / 2 + kFooter;
    const std::string name = GbkToHtml(track.name);

    // The marker has to be the very first text, because IsDrawnMap looks for it at the start.
    std::string svg(kMapMarker);
    // An estimate that saves reallocations; the string still grows if it is exceeded.
    svg.reserve(4096 + 400 * (track.checkpoints.size() + track.objects.size()));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
           Num(height) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) +
           "\" font-family=\"sans-serif\">\n";
    svg += "<title>" + name + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#1d2330\"/>\n";
    svg += "<text class=\"track-name\" x=\"" + Num(kMargin) +
           "\" y=\"34\" fill=\"#ffffff\" font-size=\"22\" font-weight=\"bold\">" + name +
           "</text>\n";
    svg += "<text class=\"designer\" x=\"" + Num(kMargin) +
           "\" y=\"56\" fill=\"#b0b8c8\" font-size=\"13\">by " + GbkToHtml(track.Designer) +
           " &#183; " + std::to_string(track.checkpoints.size()) + " checkpoints &#183; " +
           std::to_string(track.objects.size()) + " objects &#183; interior " +
           std::to_string(track.Interior) + "</text>\n";
    // Later layers cover earlier ones, so checkpoints and object names stay readable over the
    // route.
    AppendRoute(svg, track, p);
    AppendCheckpoints(svg, track, p);
    AppendObjects(svg, track, p);
    AppendScaleBar(svg, p, height - kFooter / 2);
    svg += "<text x=\"" + Num(kWidth - kMargin) + "\" y=\"" + Num(height - kFooter / 2 + 4) +
           "\" fill=\"#8890a0\" font-size=\"11\" text-anchor=\"end\">north is up</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace kerbo::track
