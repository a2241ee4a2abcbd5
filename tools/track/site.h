// The static web site of a server's rankings: an index of tracks and
// players, one page per track (levels, top ten, map) and one per player
// (the career of the profile file).
#pragma once

#include <string>
#include <vector>

#include "server_data.h"

namespace kerbo::track {

struct SiteData {
    std::vector<data::Track> tracks;
    std::vector<PlayerProfile> players;
    std::string builtAt;  // shown on every page, e.g. "2027-01-03 20:50 UTC"
};

struct SitePage {
    std::string path;  // relative to the site's directory, '/'-separated
    std::string contents;
};

// Every file of the site. Needs the plugin's settings loaded.
std::vector<SitePage> BuildSite(const SiteData& data);

// Writes the pages below `directory` (created, one level, when missing) and
// removes the pages an earlier build wrote there that no longer belong; the
// directory keeps the list of what it wrote in a file of its own. Refuses a
// directory holding anything else unless `force` (which leaves those files
// alone).
bool WriteSite(const std::string& directory, const std::vector<SitePage>& pages, bool force,
               std::string* error);

}  // namespace kerbo::track
