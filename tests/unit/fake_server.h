// A script machine with an interface script whose server natives record
// their calls, for tests of the invoker, the callbacks and everything that
// talks to players.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abi/amx.h"
#include "host/invoker.h"
#include "script_machine.h"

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

class FakeServer {
public:
    using Handler = std::function<abi::cell(abi::Amx*, const abi::cell*)>;

    // Makes an interface script holding `natives` (all server natives when
    // empty) and the callback natives, offers it to AmxLoad, and installs
    // the export table and a console sink.
    explicit FakeServer(std::vector<std::string> natives = {});
    ~FakeServer();

    hostsim::Script& script() { return *script_; }
    abi::Amx* amx() { return script_->amx(); }

    // Replaces what a server native does (the call is still recorded).
    void OnNative(host::NativeId id, Handler handler);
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
    int findNativeCalls = 0;

    static FakeServer* current;
    abi::cell Dispatch(int index, abi::Amx* amx, const abi::cell* params);

private:
    std::unique_ptr<hostsim::Script> script_;
    std::vector<Handler> handlers_;
    void* exports_[abi::kAmxExportCount];
};

}  // namespace kerbo::testing
