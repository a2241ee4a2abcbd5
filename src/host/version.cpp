/*
 * Holds the build stamp, which changes only when this source is recompiled.
 */
#include "host/version.h"

namespace kerbo::host {

const char* const kBuildDate = __DATE__;
const char* const kBuildTime = __TIME__;

}  // namespace kerbo::host
