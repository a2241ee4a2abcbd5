// The in-memory file system's former name: it lives in the tests' support.
#pragma once

#include "support/memory_file_system.h"
