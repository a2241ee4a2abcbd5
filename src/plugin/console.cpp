#include "plugin/console.h"

#include <cstddef>
#include <utility>

#include "crash/dump_limits.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/log.h"
#include "store/store.h"

namespace kerbo::plugin {

using host::Log;
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters only: the commands are English, the rest of the text may be
// GBK. A shorter text stops at its end, which matches no letter.
bool StartsWithNoCase(const char* text, const char* lower) {
    for (std::size_t i = 0; lower[i] != '\0'; ++i) {
        if (LowerAscii(text[i]) != lower[i]) return false;
    }
    return true;
}

bool EqualsNoCase(const char* text, const char* lower) {
    std::size_t i = 0;
    for (; lower[i] != '\0'; ++i) {
        if (LowerAscii(text[i]) != lower[i]) return false;
    }
    return text[i] == '\0';
}

bool SameStorage(const data::Settings& a, const data::Settings& b) {
    return a.storageKind == b.storageKind && a.storageConnection == b.storageConnection &&
           a.storageServer == b.storageServer;
}

void ReloadConfig() {
    Log("\n    > Kerbo: Reloading config...");
    // A failed reload keeps the settings that were in use: tracks and
    // profiles saved meanwhile would otherwise be written with an empty or
    // broken level table.
    data::Settings previous = data::settings;
    data::ResetSettings();
    if (!data::LoadSettings()) {
        data::settings = std::move(previous);
        Log("    > Kerbo: Reloading config failed, the settings in use are kept.");
    } else if (!SameStorage(previous, data::settings)) {
        // The store was opened at Load; the one in use stays until the next start.
        data::settings.storageKind = previous.storageKind;
        data::settings.storageConnection = previous.storageConnection;
        data::settings.storageServer = previous.storageServer;
        Log("    > Kerbo: The [Storage] settings take effect at the next start.");
    }
    crash::SetDumpBudgetMegabytes(data::settings.dumpBudgetMegabytes);
}

void PrintCommandList() {
    Log("    > Kerbo: RCON commands list:");
    Log("    > kerbo reload tracks - Reload tracks.");
    Log("    > kerbo reload config - Reload config.");
}

}  // namespace

int ConsoleCommand(const char* text) {
    if (text == nullptr) return 0;
    if (EqualsNoCase(text, "kerbo reload tracks")) {
        store::ReloadTracks();
        return 1;
    }
    if (EqualsNoCase(text, "kerbo reload config")) {
        ReloadConfig();
        return 1;
    }
    if (StartsWithNoCase(text, "kerbo")) {
        PrintCommandList();
        return 1;
    }
    return 0;
}

}  // namespace kerbo::plugin
