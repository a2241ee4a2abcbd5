// kerbo-track's own logic: page text escaping, safe page names, the map's
// projection and scale bar and its mark, the terminal table's widths, the
// check's warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "console_capture.h"
#include "html_text.h"
#include "map_projection.h"
#include "top_table.h"
#include "track_map.h"
#include "track_warnings.h"

namespace kerbo::testing {
namespace {

using track::EscapeHtml;
using track::GbkToHtml;
using track::GbkToHtmlWithColours;
using track::PageName;

constexpr const char* kUtf8Wu = "\xE6\x97\xA0";  // the character the GBK bytes CE DE are
// U+FFFD, the Unicode replacement character, as UTF-8.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(TrackToolHtml, EscapesEveryMarkupCharacter) {
    // The ampersands of the entities must not be escaped again: "<" gives "&lt;", not "&amp;lt;".
    EXPECT_EQ(EscapeHtml("<script>alert('x')</script>"),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
    EXPECT_EQ(EscapeHtml("a&b \"c\""), "a&amp;b &quot;c&quot;");
    EXPECT_EQ(EscapeHtml("plain"), "plain");
}

TEST(TrackToolHtml, GbkBecomesUtf8AndBadBytesAReplacement) {
    struct Case {
        std::string gbk;
        std::string html;
    };
    // A bad byte costs only itself: in CE 30 the lead byte is replaced and the "0" stays, so a
    // stray lead byte cannot swallow the markup character after it. The literal with \x01 is split
    // because a hex escape takes every hex digit that follows, and "\x01b" would be the single
    // byte 1B.
    const Case cases[] = {
        {"\xCE\xDE", kUtf8Wu},
        {"A\xCE\xDE<", std::string("A") + kUtf8Wu + "&lt;"},
        {"\xFF", kReplacement},                      // no GBK lead byte
        {"x\xCE", std::string("x") + kReplacement},  // character cut at the end
        {"a\x01"
         "b",
         std::string("a") + kReplacement + "b"},
        {"\xCE\x30", std::string(kReplacement) + "0"},  // lead byte with an ASCII byte after it
    };
    for (const Case& c : cases) EXPECT_EQ(GbkToHtml(c.gbk), c.html) << c.gbk;
}

TEST(TrackToolHtml, ColourTagsBecomeSpansAndTheRestIsEscaped) {
    // A new tag closes the span before it and the end of the text closes the last one, so spans
    // never nest or stay open. The colour is written in lower case whichever way the tag had it.
    EXPECT_EQ(GbkToHtmlWithColours("{FF0000}red<b>{00ee00}green"),
              "<span style=\"color:#ff0000\">red&lt;b&gt;</span>"
              "<span style=\"color:#00ee00\">green</span>");
    // Only six hex digits between braces make a tag; a word, a non-hex digit or a missing closing
    // brace leaves the text as it was.
    EXPECT_EQ(GbkToHtmlWithColours("no {tag} {GG0000}"), "no {tag} {GG0000}");
    EXPECT_EQ(GbkToHtmlWithColours("before {123456"), "before {123456");
    // '{' as the trail byte of a double-byte character starts no tag.
    const std::string html = GbkToHtmlWithColours("\x81{FF0000}");
    EXPECT_EQ(html.find("<span"), std::string::npos) << html;
}

TEST(TrackToolPageName, SafeOnAnyFileSystemAndDistinctPerName) {
    // A readable part of at least one character, a dash and 16 hex digits. Even the empty name
    // needs a readable part, and the suffix keeps a name like "CON" from being a bare Windows
    // device name.
    const std::regex safe("[a-z0-9-]+-[0-9a-f]{16}");
    for (const std::string& name :
         std::vector<std::string>{"Desert", "desert", "../../etc/passwd", "", ".", "..", "CON",
                                  "a/b\\c", "\xCE\xDE", "x<img src=y>", std::string(300, 'Z')}) {
        const std::string page = PageName(name);
        EXPECT_TRUE(std::regex_match(page, safe)) << page;
        // The readable part is cut to 32 characters, so the 300-letter name still gives at most 32
        // + 1 + 16 = 49.
        EXPECT_LE(page.size(), 32u + 1 + 16);
    }
    // Both names have the same lower-case readable part, so only the hex suffix tells their pages
    // apart, also on a file system that ignores case.
    EXPECT_NE(PageName("Desert"), PageName("desert"));
    EXPECT_NE(PageName("a b"), PageName("a-b"));
    // The same name must give the same page each time, or links to it would break.
    EXPECT_EQ(PageName("Desert"), PageName("Desert"));
    EXPECT_EQ(PageName("Desert").substr(0, 7), "desert-");
}

TEST(TrackToolMap, ProjectionKeepsShapeNorthUpAndCentres) {
    track::WorldBounds bounds;
    bounds.Add(0, 0);
    bounds.Add(100, 50);
    // The box is 800 by 600 with its corner at 10, 20. The width allows 800 / 100 = 8 and the
    // height 600 / 50 = 12; the smaller scale is used for both axes, so the shape is kept.
    const track::MapProjection p = track::FitProjection(bounds, 800, 600, 10, 20, 1);
    EXPECT_DOUBLE_EQ(p.scale, 8);  // the width decides: 800 / 100
    EXPECT_DOUBLE_EQ(p.X(0), 10);
    EXPECT_DOUBLE_EQ(p.X(100), 810);
    EXPECT_DOUBLE_EQ(p.Y(50), 20);  // north edge at the top
    EXPECT_DOUBLE_EQ(p.Y(0), 420);
    // The height is what the drawing takes, 50 * 8 = 400, not the 600 it was allowed.
    EXPECT_DOUBLE_EQ(p.height, 400);

    track::WorldBounds tall;
    tall.Add(0, 0);
    tall.Add(10, 100);
    // Here the width would allow 80 and the height only 6. The drawing is then 60 wide, and the
    // middle of the world, x = 5, lands in the middle of the 800.
    const track::MapProjection q = track::FitProjection(tall, 800, 600, 0, 0, 1);
    EXPECT_DOUBLE_EQ(q.scale, 6);   // the height decides
    EXPECT_DOUBLE_EQ(q.X(5), 400);  // centred across
}

TEST(TrackToolMap, DegenerateBoundsStillMap) {
    track::WorldBounds one;
    // The point 5, 5 with radius 2 covers 3 to 7 on both axes.
    one.Add(5, 5, 2);  // a radius widens the bounds
    EXPECT_DOUBLE_EQ(one.minX, 3);
    EXPECT_DOUBLE_EQ(one.maxY, 7);
    one.Add(std::numeric_limits<double>::infinity(), 0);
    one.Add(std::nan(""), 1);
    EXPECT_DOUBLE_EQ(one.maxX, 7);  // non-finite points are left out
    // The bounds are 4 units across, less than the minimum of 40, so the scale is 400 / 40 = 10
    // instead of 100, with the point still in the middle.
    const track::MapProjection p = track::FitProjection(one, 400, 400, 0, 0, 40);
    EXPECT_DOUBLE_EQ(p.scale, 10);  // widened to the 40-unit minimum
    EXPECT_DOUBLE_EQ(p.X(5), 200);
    EXPECT_DOUBLE_EQ(p.Y(5), 200);

    // Bounds that no point was added to must not lead to a division by zero or an infinite scale.
    const track::MapProjection none =
        track::FitProjection(track::WorldBounds{}, 400, 400, 0, 0, 40);
    EXPECT_TRUE(std::isfinite(none.scale));
}

TEST(TrackToolMap, ScaleBarIsARoundQuarterAtMost) {
    // The longest round length within a quarter of the width: 300 / 4 = 75 gives 50, and 1000 / 4
    // = 250 gives 200. A width of zero or less falls back to 1, as does an infinite one below.
    const std::pair<double, double> cases[] = {{300, 50},  {1000, 200},  {40, 10}, {4, 1},
                                               {0.4, 0.1}, {4000, 1000}, {0, 1},   {-5, 1}};
    for (const auto& [width, length] : cases) {
        EXPECT_DOUBLE_EQ(track::ScaleBarLength(width), length) << width;
    }
    EXPECT_DOUBLE_EQ(track::ScaleBarLength(std::numeric_limits<double>::infinity()), 1);
}

// Five checkpoints in a line from 0, 0 to 400, 40, with a name full of markup and a designer in
// GBK, so that one track exercises both the escaping and the conversion.
data::Track SmallTrack() {
    data::Track t;
    t.name = "A<&>";
    t.Designer = "\xCE\xDE";
    for (int i = 0; i < 5; ++i) {
        t.checkpoints.push_back({static_cast<float>(i * 100), static_cast<float>(i * 10), 0, 8});
    }
    t.checkpointCount = 5;
    t.objects.push_back({1225, 50, 5, 0, 0, 0, 0, 300});
    t.objects.push_back({4242, 60, 5, 0, 0, 0, 0, 300});
    t.objectCount = 2;
    return t;
}

TEST(TrackToolMap, SvgHasTheRouteTheLabelsAndEscapedNames) {
    data::Track t = SmallTrack();
    const std::string svg = track::TrackMapSvg(t);
    std::smatch route;
    ASSERT_TRUE(
        std::regex_search(svg, route, std::regex("class=\"route\"[^>]*points=\"([^\"]*)\"")));
    const std::string points = route[1];
    // Each point is written as "x,y", so the commas count the points.
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 5);
    EXPECT_NE(svg.find("1 Start"), std::string::npos);
    EXPECT_NE(svg.find("5 Finish"), std::string::npos);
    EXPECT_NE(svg.find("A&lt;&amp;&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("A<&>"), std::string::npos);
    EXPECT_NE(svg.find(std::string("by ") + kUtf8Wu), std::string::npos);
    EXPECT_NE(svg.find("\xE6\xB2\xB9\xE6\xA1\xB6"), std::string::npos);  // row 9's name, UTF-8
    // Of the two objects, 1225 is labelled with a name and 4242 with its number.
    EXPECT_NE(svg.find("model 4242"), std::string::npos);
    EXPECT_NE(svg.find(" units</text>"), std::string::npos);

    // A point that cannot be drawn is left out, and nothing else breaks.
    t.checkpoints[2].x = std::numeric_limits<float>::infinity();
    const std::string partial = track::TrackMapSvg(t);
    ASSERT_TRUE(
        std::regex_search(partial, route, std::regex("class=\"route\"[^>]*points=\"([^\"]*)\"")));
    const std::string fewer = route[1];
    // Only the third checkpoint is gone: the route joins the other four.
    EXPECT_EQ(std::count(fewer.begin(), fewer.end(), ','), 4);
    EXPECT_EQ(partial.find("inf"), std::string::npos);
    EXPECT_EQ(partial.find("nan"), std::string::npos);
}

TEST(TrackToolMap, OnlyItsOwnMapsAreRecognised) {
    const std::string svg = track::TrackMapSvg(SmallTrack());
    // The mark counts only whole and at the very start of the file: a map without its first line,
    // one with a blank before it and a mark cut to ten characters are all turned down.
    EXPECT_TRUE(track::IsDrawnMap(svg));
    const std::string others[] = {
        "",
        svg.substr(svg.find('\n') + 1),  // a map from before the mark
        "[FileInfo]\r\nVersion=2\r\n",
        " " + svg,
        std::string(track::kMapMarker).substr(0, 10),
    };
    for (const std::string& contents : others) {
        EXPECT_FALSE(track::IsDrawnMap(contents)) << contents.substr(0, 40);
    }
}

TEST(TrackToolWarnings, CheckpointsNoRacerCanPassAndNamesNoTypedCommandReaches) {
    struct Case {
        const char* name;
        std::vector<float> sizes;
        std::vector<std::string> warnings;
    };
    // The limit is zero itself, not some small size: 1e-6 brings no warning, while negative zero
    // does and is printed as "0". Checkpoints are numbered from 1 in the text, and their warnings
    // come before the one about the name. A leading blank in a name counts like one inside it.
    const Case cases[] = {
        {"Desert", {8, 0.5f, 1e-6f}, {}},
        {"Desert", {8, 0, 8}, {"checkpoint 2 has size 0, no racer can pass it"}},
        {"Desert", {-0.0f}, {"checkpoint 1 has size 0, no racer can pass it"}},
        {"Desert",
         {-5, 8, -0.25f},
         {"checkpoint 1 has size -5, no racer can pass it",
          "checkpoint 3 has size -0.25, no racer can pass it"}},
        {"Dash 2",
         {0},
         {"checkpoint 1 has size 0, no racer can pass it",
          "typed commands cannot name track \"Dash 2\" (it holds a blank); the dialogs can"}},
        {" Lead",
         {8},
         {"typed commands cannot name track \" Lead\" (it holds a blank); the dialogs can"}},
        {"\xCE\xDE_x", {8}, {}},  // a GBK name: its bytes hold no blank
    };
    for (const Case& c : cases) {
        data::Track t;
        t.name = c.name;
        // checkpointCount is not set here, so the warnings have to come from the checkpoints
        // themselves.
        for (float size : c.sizes) t.checkpoints.push_back({0, 0, 0, size});
        EXPECT_EQ(track::TrackWarnings(t), c.warnings) << c.name << " " << c.sizes.size();
    }
}

TEST(TrackToolTerminal, NamesCannotDriveTheTerminal) {
    // Escape, carriage return and delete each become "?"; without its escape byte, "[2J" is plain
    // text and no longer clears the screen.
    EXPECT_EQ(track::TerminalText("a\x1b[2Jb\rc\x7f"), "a?[2Jb?c?");
    // Line feeds stay, since messages are laid out with them, and GBK text comes out as UTF-8.
    EXPECT_EQ(track::TerminalText("\n    > Kerbo: \xCE\xDE"),
              std::string("\n    > Kerbo: ") + kUtf8Wu);
}

TEST(TrackToolTable, WideCharactersTakeTwoColumns) {
    // The width is counted in columns, not bytes: the wide character has three bytes but takes two
    // columns, so with a letter on each side it is 1 + 2 + 1 = 4.
    EXPECT_EQ(track::DisplayWidth("abc"), 3u);
    EXPECT_EQ(track::DisplayWidth(kUtf8Wu), 2u);
    EXPECT_EQ(track::DisplayWidth(std::string("a") + kUtf8Wu + "b"), 4u);
}

}  // namespace
}  // namespace kerbo::testing
