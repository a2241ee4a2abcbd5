/*
 * Routes the server natives of a simulated script through one recording point. Each native is
 * bound to its own trampoline, which calls Dispatch on the current FakeServer; Dispatch records
 * the call, shows it to the observer and then runs the test's handler or the world's function. The
 * constructor also installs a copy of the AMX export table in which two functions are wrapped to
 * count lookups and record string reads. Trampolines and wrappers find the instance through the
 * static `current`, so only one FakeServer can be in use at a time.
 */
#include "fake_server.h"

#include <array>
#include <utility>

#include "host/amx_calls.h"
#include "host/module_state.h"
#include "plugin/callbacks.h"
#include "plugin/lifecycle.h"
#include "race_timing.h"
#include "server_natives.h"
#include "transcript.h"

namespace kerbo::testing {
namespace {

using abi::Amx;
using abi::cell;

// A native is a bare function pointer with no room for context, so the index is part of the type:
// Trampoline<3> dispatches as native 3.
template <int I>
cell Trampoline(Amx* amx, const cell* params) {
    return FakeServer::current->Dispatch(I, amx, params);
}

template <int... I>
constexpr std::array<abi::NativeFunction, sizeof...(I)> MakeTrampolines(
    std::integer_sequence<int, I...>) {
    return {&Trampoline<I>...};
}

const auto kTrampolines = MakeTrampolines(std::make_integer_sequence<int, host::kNativeCount>{});

abi::AmxFindNativeFn realFindNative = nullptr;

int CountingFindNative(Amx* amx, const char* name, int* index) {
    ++FakeServer::current->findNativeCalls;
    return realFindNative(amx, name, index);
}

abi::AmxGetStringFn realGetString = nullptr;

int RecordingGetString(char* dest, const cell* source, int useWchar, std::size_t size) {
    const int error = realGetString(dest, source, useWchar, size);
    // With a limit of 0 there may be no terminated text in dest, so it is not read; the limit is
    // recorded all the same.
    FakeServer::current->stringReads.push_back({size, size > 0 ? std::string(dest) : ""});
    return error;
}

}  // namespace

FakeServer* FakeServer::current = nullptr;

FakeServer::FakeServer(std::vector<std::string> natives, int players) {
    // Comes first because the trampolines and wrappers dereference it without a check, and the
    // load below already runs natives.
    current = this;
    hostsim::ResetWorld();
    hostsim::ResetRaceTiming();
    hostsim::SetNativeTrace(false);
    hostsim::SetTranscriptSink([this](std::string line) { worldLines.push_back(std::move(line)); });
    for (int id = 0; id < players; ++id) Connect(id, "P" + std::to_string(id));
    void** table = hostsim::AmxExportTable();
    // The wrappers go into this copy only. Were the simulator's table changed, the next FakeServer
    // would take a wrapper for the real function, and the wrapper would call itself.
    for (int i = 0; i < abi::kAmxExportCount; ++i) exports_[i] = table[i];
    realFindNative = reinterpret_cast<abi::AmxFindNativeFn>(table[abi::kAmxFindNative]);
    exports_[abi::kAmxFindNative] = reinterpret_cast<void*>(&CountingFindNative);
    realGetString = reinterpret_cast<abi::AmxGetStringFn>(table[abi::kAmxGetString]);
    exports_[abi::kAmxGetString] = reinterpret_cast<void*>(&RecordingGetString);

    const bool allNatives = natives.empty();
    if (allNatives) {
        for (int i = 0; i < host::kNativeCount; ++i) {
            natives.push_back(host::NativeName(static_cast<host::NativeId>(i)));
        }
    }
    hostsim::ScriptOptions options;
    options.name = "interface";
    options.publics = {"Kerbo_Interface_Function"};
    options.nativeNames = natives;
    // The list has no count; an entry with a null name ends it.
    for (const abi::NativeInfo* n = plugin::CallbackNatives(); n->name; ++n) {
        options.nativeNames.push_back(n->name);
    }
    script_ = std::make_unique<hostsim::Script>(options);
    handlers_.resize(host::kNativeCount);
    worldNatives_.resize(host::kNativeCount);
    for (int i = 0; i < host::kNativeCount; ++i) {
        const std::string name = host::NativeName(static_cast<host::NativeId>(i));
        script_->bindNative(name, kTrampolines[i]);
        for (const abi::NativeInfo& native : hostsim::ServerNatives()) {
            if (name == native.name) worldNatives_[i] = native.func;
        }
    }

    logCapture_.emplace([this](const std::string& line) { log.push_back(line); });
    host::AmxExports = exports_;
    host::InterfaceScript = nullptr;
    host::ResetNativeCache();
    // Nobody is online yet: the adoption asks for every id and loads no
    // profile. The tests start from a clean record and native cache.
    OnNative(host::NativeId::IsPlayerConnected, [](Amx*, const cell*) { return 0; });
    plugin::PluginAmxLoad(script_->amx());
    // An empty handler tests false in Dispatch, which brings the world's own answer back.
    OnNative(host::NativeId::IsPlayerConnected, nullptr);
    calls.clear();
    findNativeCalls = 0;
    host::ResetNativeCache();
    log.clear();  // the "injected" line
}

FakeServer::~FakeServer() {
    // Members are destroyed after this body, so the globals and callbacks that lead into them are
    // detached here first.
    host::InterfaceScript = nullptr;
    host::ResetNativeCache();
    logCapture_.reset();
    hostsim::SetTranscriptSink(nullptr);
    hostsim::ResetWorld();
    current = nullptr;
}

void FakeServer::Connect(int id, const std::string& name) {
    hostsim::ConnectPlayer(id, name);
    hostsim::MovePlayer(id, kWaitingArea);
}

cell FakeServer::Dispatch(int index, Amx* amx, const cell* params) {
    RecordedCall call;
    call.name = host::NativeName(static_cast<host::NativeId>(index));
    // params[0] is the size of the arguments in bytes, not their number: with 4-byte cells a value
    // of 12 gives three arguments, params[1] to params[3].
    call.args.assign(params + 1, params + 1 + params[0] / sizeof(cell));
    call.heapCellsInUse = script_->heapCellsInUse();
    call.amx = amx;
    // Stored before anything acts, so the observer and the handler find the call in `calls`, and
    // natives called from within a handler are listed after it.
    calls.push_back(call);
    const auto id = static_cast<host::NativeId>(index);
    if (observer_) observer_(id, amx, params);
    if (handlers_[index]) return handlers_[index](amx, params);
    return worldNatives_[index](amx, params);
}

void FakeServer::OnNative(host::NativeId id, Handler handler) {
    handlers_[static_cast<int>(id)] = std::move(handler);
}

std::vector<RecordedCall> FakeServer::CallsOf(const std::string& name) const {
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : calls) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

cell FakeServer::Callback(const std::string& name, const std::vector<cell>& args) {
    cell result = 0;
    script_->callNative(name, args, &result);
    return result;
}

std::string FakeServer::TextAt(Amx* amx, cell address, std::size_t size) {
    cell* phys = nullptr;
    if (host::amx_GetAddr(amx, address, &phys) != abi::kAmxErrNone) return "<bad address>";
    std::string text(size, '\0');
    host::amx_GetString(text.data(), phys, 0, size);
    // Cuts the buffer at the first zero. c_str() ends in one itself, so the search stays in bounds
    // even when the text fills the whole buffer.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

}  // namespace kerbo::testing
