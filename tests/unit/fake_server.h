// The unit tests' world: kerbo-host's script machine with an interface
// script whose server natives are kerbo-host's own, acting on kerbo-host's
// world model (the world the end-to-end scenarios run in), each call
// recorded first. A test may replace what a native does, and adds to the
// world through hostsim's world functions (players, vehicles, positions).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abi/amx.h"
#include "host/invoker.h"
#include "script_machine.h"
#include "support/log_capture.h"
#include "world.h"

namespace kerbo::testing {

struct RecordedCall {
    std::string name;
    std::vector<abi::cell> args;  // params[1..]
    int heapCellsInUse = 0;
    abi::Amx* amx = nullptr;  // the instance the native was called with
};

// One amx_GetString call: the limit it was given and the bytes it copied.
struct StringRead {
    std::size_t limit;
    std::string text;
};

// Where connected players stand: away from every test track, so that no one
// is inside a race checkpoint unless a test puts them there.
inline constexpr hostsim::Vec3 kWaitingArea{0.0f, 0.0f, -500.0f};

class FakeServer {
public:
    using Handler = std::function<abi::cell(abi::Amx*, const abi::cell*)>;
    using Observer = std::function<void(host::NativeId, abi::Amx*, const abi::cell*)>;

    // Makes the world fresh with players 0 .. players-1 connected as "P<id>"
    // in the waiting area, makes an interface script holding `natives` (all
    // server natives when empty) and the callback natives, offers it to
    // AmxLoad, and installs the export table and a console capture.
    explicit FakeServer(std::vector<std::string> natives = {}, int players = 10);
    ~FakeServer();

    hostsim::Script& script() { return *script_; }
    abi::Amx* amx() { return script_->amx(); }

    static void Connect(int id, const std::string& name);

    // Replaces what a server native does (the call is still recorded).
    void OnNative(host::NativeId id, Handler handler);
    // Sees every call before the native acts.
    void Observe(Observer observer) { observer_ = std::move(observer); }
    std::vector<RecordedCall> CallsOf(const std::string& name) const;

    // Calls a callback native the plugin registered, with cells.
    abi::cell Callback(const std::string& name, const std::vector<abi::cell>& args);
    // Texts for callbacks: push on the heap, give the address.
    abi::cell PushText(const std::string& text) { return script_->pushText(text); }

    // The text at a script address during a native call.
    static std::string TextAt(abi::Amx* amx, abi::cell address, std::size_t size = 4096);

    std::vector<RecordedCall> calls;
    std::vector<std::string> log;
    std::vector<StringRead> stringReads;
    // What the world's natives showed, as kerbo-host's transcript lines.
    std::vector<std::string> worldLines;
    int findNativeCalls = 0;

    static FakeServer* current;
    abi::cell Dispatch(int index, abi::Amx* amx, const abi::cell* params);

private:
    std::unique_ptr<hostsim::Script> script_;
    std::vector<Handler> handlers_;
    std::vector<abi::NativeFunction> worldNatives_;
    Observer observer_;
    void* exports_[abi::kAmxExportCount];
    std::optional<test_support::LogCapture> logCapture_;
};

}  // namespace kerbo::testing
