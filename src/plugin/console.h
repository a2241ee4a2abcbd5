// Remote-console commands of the "kerbo" family.
#pragma once

namespace kerbo::plugin {

// 1 when the text belonged to the plugin, 0 to leave it to other handlers.
int ConsoleCommand(const char* text);

}  // namespace kerbo::plugin
