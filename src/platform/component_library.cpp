#include "platform/component_library.h"

namespace kerbo::platform {

// Linux has no component library.
void ComponentLibraryStart() {}
void ComponentLibraryStop() {}

}  // namespace kerbo::platform
