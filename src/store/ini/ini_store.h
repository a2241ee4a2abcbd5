// The INI store: profiles and tracks in files, as kerbo always kept them.
#pragma once

#include "store/store.h"

namespace kerbo::store {

Store& TheIniStore();

}  // namespace kerbo::store
