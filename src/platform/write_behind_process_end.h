// What the module's write-behind layer was handed is written before the
// process ends, also when it ends without Unload.
#pragma once

namespace kerbo::platform {

// Called by StartWriteBehind once the layer is to start; arranges it once.
void WriteQueuedAtProcessEnd();

}  // namespace kerbo::platform
