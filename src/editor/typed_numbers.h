// Typed numbers of the editor's inputs. A text must pass the number check
// and then also fit its field: forty digits pass the check but make an
// infinite float or overflow an integer, and such a value is refused like
// any other malformed input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kerbo::editor {

// A finite float, or none.
std::optional<float> TypedFloat(std::string_view text, bool allowNegative);
// The integer before any point (the fraction is dropped) when it fits 32
// bits, or none.
std::optional<std::int32_t> TypedInt(std::string_view text, bool allowNegative);

}  // namespace kerbo::editor
