// Connects the interpreter to the layers above it.
#pragma once

namespace kerbo::plugin {

void WireUpperActions();

}  // namespace kerbo::plugin
