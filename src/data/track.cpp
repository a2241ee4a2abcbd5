/*
 * Hands out the default-made top-list place, which ReadTopList stores for unreadable values.
 */
#include "data/track.h"

namespace kerbo::data {

TopEntry EmptyTopEntry() { return TopEntry{}; }

}  // namespace kerbo::data
