// The INI store: profiles and tracks in files, as kerbo always kept them.
#pragma once

#include "data/store.h"

namespace kerbo::data {

Store& TheIniStore();

}  // namespace kerbo::data
