#include "data/store.h"

#include "data/ini_store.h"

namespace kerbo::data {
namespace {

// The store in use; set by the wiring at Load, put back by the module reset
// (plugin/module_reset.cpp).
Store* activeStore = nullptr;

}  // namespace

Store& ActiveStore() { return activeStore != nullptr ? *activeStore : TheIniStore(); }

void UseStore(Store* store) { activeStore = store; }

void RecordFinish(const FinishRecord& finish) { ActiveStore().RecordFinish(finish); }

}  // namespace kerbo::data
