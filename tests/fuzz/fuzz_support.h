// What the fuzz targets share: a server directory of their own as the
// working directory, and an interface script on kerbo-host's script machine
// whose server natives do nothing (names and positions answer), through
// which the callback natives are driven as the server drives them.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/paths.h"
#include "data/settings.h"
#include "data/track.h"
#include "host/amx_calls.h"
#include "host/invoker.h"
#include "host/log.h"
#include "host/module_state.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "plugin/callbacks.h"
#include "plugin/lifecycle.h"
#include "plugin/module_reset.h"
#include "script_machine.h"

namespace kerbo::fuzz {

// A fresh server directory under $TMPDIR, the working directory for the
// whole run (the data files' paths are relative to it), removed at exit.
class ServerDirectory {
public:
    ServerDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kerbo-fuzz.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/scriptfiles/Kerbo/Tracks");
        std::filesystem::create_directories(root_ + "/scriptfiles/Kerbo/Players");
        std::filesystem::current_path(root_);
    }
    ~ServerDirectory() {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    ServerDirectory(const ServerDirectory&) = delete;
    ServerDirectory& operator=(const ServerDirectory&) = delete;

private:
    std::string root_;
};

inline void EnterServerDirectory() { static const ServerDirectory directory; }

// Empties a directory of the server directory, keeping the directory.
inline void EmptyDirectory(const std::string& path) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    if (platform::Files().ReplaceFile(path, bytes) != platform::FileStatus::kOk) std::abort();
}

// Settings as a loaded Settings.ini would leave them.
inline void UseSettings(int levels) {
    data::ResetSettings();
    data::settings.version = 2;
    data::settings.trackLevelCount = levels;
    for (int i = 0; i < levels; ++i)
        data::settings.trackLevelNames.push_back("L" + std::to_string(i));
    data::settings.playerLevelThresholds = {100, 200, 300};
}

// Time the test decides, in microseconds.
class FuzzClock : public platform::ClockSource {
public:
    std::int64_t Counter() override { return micros; }
    std::int64_t Frequency() override { return 1'000'000; }
    std::int64_t micros = 0;
};

// The players' names, by id modulo their count; a test may change them.
inline std::vector<std::string>& PlayerNames() {
    static std::vector<std::string> names = {"Alice", "Bob", "Carol", "Dave"};
    return names;
}

// Per player (id modulo 8): bit 0 logged in, bit 1 game master.
inline std::uint8_t playerFlags[8] = {3, 3, 3, 3, 3, 3, 3, 3};

inline abi::cell NativeDoesNothing(abi::Amx*, const abi::cell*) { return 1; }

// Players 0 to 7 are online, except while the interface script is adopted
// (which would load every online player's profile for each input).
inline bool playersOnline = true;
inline abi::cell NativeIsPlayerConnected(abi::Amx*, const abi::cell* params) {
    return playersOnline && params[1] >= 0 && params[1] < 8 ? 1 : 0;
}

inline abi::cell NativeGetPVarInt(abi::Amx* amx, const abi::cell* params) {
    abi::cell* phys = nullptr;
    if (host::amx_GetAddr(amx, params[2], &phys) != abi::kAmxErrNone) return 0;
    char name[64] = {};
    host::amx_GetString(name, phys, 0, sizeof name);
    const std::uint8_t flags = playerFlags[static_cast<std::uint32_t>(params[1]) % 8];
    if (std::string_view(name) == "Kerbo_PlayerLogged") return flags & 1;
    if (std::string_view(name) == "Kerbo_PlayerGameMaster") return (flags >> 1) & 1;
    return 0;
}

inline abi::cell NativeGetPlayerName(abi::Amx* amx, const abi::cell* params) {
    const std::vector<std::string>& names = PlayerNames();
    const auto id = static_cast<std::uint32_t>(params[1]);
    const std::string& name = names.empty() ? std::string() : names[id % names.size()];
    abi::cell* phys = nullptr;
    if (host::amx_GetAddr(amx, params[2], &phys) != abi::kAmxErrNone) return 0;
    host::amx_SetString(phys, name.c_str(), 0, 0, static_cast<std::size_t>(params[3]));
    return 1;
}

inline abi::cell NativeGetPlayerPos(abi::Amx* amx, const abi::cell* params) {
    for (int i = 2; i <= 4; ++i) {
        abi::cell* phys = nullptr;
        if (host::amx_GetAddr(amx, params[i], &phys) == abi::kAmxErrNone) *phys = 0;
    }
    return 1;
}

// The interface script with every server native and the callback natives;
// made once per process, the module state reset by each input.
class FuzzServer {
public:
    static FuzzServer& Get() {
        static FuzzServer server;
        return server;
    }

    void Reset() {
        plugin::ResetModuleState();
        host::InterfaceScript = nullptr;
        host::ResetNativeCache();
        playersOnline = false;
        plugin::PluginAmxLoad(script_->amx());
        playersOnline = true;
        clock.micros = 0;
        UseSettings(3);
        for (std::uint8_t& flags : playerFlags) flags = 3;
        PlayerNames() = {"Alice", "Bob", "Carol", "Dave"};
        EmptyDirectory(data::kTracksDirectory);
        EmptyDirectory(data::kPlayersDirectory);
    }

    abi::cell Call(const char* native, const std::vector<abi::cell>& args) {
        abi::cell result = 0;
        script_->callNative(native, args, &result);
        return result;
    }
    // Pushes texts for a call and releases them after it.
    abi::cell CallWithTexts(const char* native, std::vector<abi::cell> args,
                            const std::vector<std::pair<std::size_t, std::string>>& texts) {
        abi::cell first = -1;
        for (const auto& [position, text] : texts) {
            const abi::cell at = script_->pushText(text);
            if (first == -1) first = at;
            if (position < args.size()) args[position] = at;
        }
        const abi::cell result = Call(native, args);
        if (first != -1) script_->releaseTo(first);
        return result;
    }

    // Runs the timers due by `micros`, in steps of a simulated 100 ms.
    void AdvanceBy(std::int64_t micros) {
        const std::int64_t until = clock.micros + micros;
        while (clock.micros < until) {
            clock.micros = std::min(until, clock.micros + 100'000);
            plugin::PluginProcessTick();
        }
    }

    hostsim::Script& script() { return *script_; }
    FuzzClock clock;

private:
    FuzzServer() {
        EnterServerDirectory();
        host::SetHostLog(nullptr);  // no console: the lines are dropped
        hostsim::ScriptOptions options;
        options.name = "interface";
        options.publics = {plugin::kInterfacePublic};
        for (int i = 0; i < host::kNativeCount; ++i) {
            options.nativeNames.push_back(host::NativeName(static_cast<host::NativeId>(i)));
        }
        for (const abi::NativeInfo* n = plugin::CallbackNatives(); n->name; ++n) {
            options.nativeNames.push_back(n->name);
        }
        script_ = std::make_unique<hostsim::Script>(options);
        for (int i = 0; i < host::kNativeCount; ++i) {
            script_->bindNative(host::NativeName(static_cast<host::NativeId>(i)),
                                NativeDoesNothing);
        }
        script_->bindNative("GetPlayerName", NativeGetPlayerName);
        script_->bindNative("GetPlayerPos", NativeGetPlayerPos);
        script_->bindNative("GetPVarInt", NativeGetPVarInt);
        script_->bindNative("IsPlayerConnected", NativeIsPlayerConnected);
        host::AmxExports = hostsim::AmxExportTable();
        platform::SetClockSource(&clock);
        Reset();
    }

    std::unique_ptr<hostsim::Script> script_;
};

// A track of `checkpoints` checkpoints 10 m apart, with three levels: no
// time limit, 600 s and 300 s.
inline data::Track MakeTrack(const std::string& name, int checkpoints) {
    data::Track track;
    track.version = 2;
    track.name = name;
    track.Description = "fuzz";
    track.Designer = "fuzz";
    track.checkpointCount = static_cast<std::uint32_t>(checkpoints);
    for (int i = 0; i < checkpoints; ++i) {
        track.checkpoints.push_back({10.0f * static_cast<float>(i), 0, 0, 8});
    }
    track.objectCount = 1;
    track.objects.push_back({1225, 1, 2, 3, 0, 0, 90, 200});
    track.levelInfo.levels = {{100, 0.0f}, {50, 600.0f}, {10, 300.0f}};
    track.levelInfo.FailedScoreFix = -20;
    track.levelInfo.timedLevels = {{300.0f, 2}, {600.0f, 1}};
    return track;
}

// A text from the input: often a "/r" command, so that the interpreter's
// sub-commands are reached.
inline std::string CommandText(FuzzedDataProvider& input) {
    static const char* const kWords[] = {
        "start", "s", "go",    "g", "event", "e", "join",       "j",  "leave", "l", "view", "v",
        "track", "t", "admin", "a", "build", "b", "confirmpos", "cp", "help",  "h"};
    const unsigned shape = input.ConsumeIntegralInRange<unsigned>(0, 3);
    std::string rest = input.ConsumeRandomLengthString(40);
    if (shape == 0) return rest;
    std::string text = "/r ";
    text += kWords[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
    if (shape >= 2) text += " " + std::to_string(input.ConsumeIntegralInRange<int>(-2, 9));
    if (shape == 3) text += " " + rest;
    return text;
}

// A player id: mostly one of the first eight, now and then any.
inline int PlayerId(FuzzedDataProvider& input) {
    if (input.ConsumeIntegralInRange<int>(0, 15) != 0)
        return input.ConsumeIntegralInRange<int>(0, 7);
    return input.ConsumeIntegral<int>();
}

}  // namespace kerbo::fuzz
