// The fixed table of objects a builder can place: row r (from 1) is line r
// of the catalogue dialogs.
#pragma once

#include <array>
#include <string>

namespace kerbo::editor {

struct CatalogueRow {
    const char* modelId;  // decimal text
    const char* name;
};

inline constexpr int kCatalogueRows = 37;

extern const std::array<CatalogueRow, kCatalogueRows> ObjectCatalogue;

// The info text of CatalogueAddList and CatalogueReplaceList.
std::string ObjectCatalogueText();

}  // namespace kerbo::editor
