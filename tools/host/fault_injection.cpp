/*
 * Turns the words of a crash or fault line into an action, and raises a real processor fault when
 * its time comes. Parsing checks the words and changes nothing; running the returned action either
 * faults at once or records the kind under the native's name. RaiseArmedFault later looks up the
 * name of the native being called and uses the entry up.
 */
#include "fault_injection.h"

#include <cstdio>
#include <map>
#include <string>

#include "scenario_words.h"
#include "server_natives.h"
#include "transcript.h"

namespace kerbo::hostsim {
namespace {

enum class FaultKind { kSegv, kFpe, kCall };

// The transparent comparator lets RaiseArmedFault search by string_view without building a
// std::string.
std::map<std::string, FaultKind, std::less<>>& ArmedFaults() {
    static std::map<std::string, FaultKind, std::less<>> armed;
    return armed;
}

// Each fault in a function of its own, with a frame, so that the report's
// call stack and the dump name it. The instructions are written out: the
// sanitizers and the optimiser must not turn them into something else.
__attribute__((noinline)) void WriteThroughNullPointer() {
    // Reading the pointer back from a volatile keeps the compiler from knowing that it is null.
    int* volatile target = nullptr;
    int* const address = target;
    asm volatile("movl $0, (%0)" : : "r"(address) : "memory");
}

__attribute__((noinline)) void DivideByZero() {
    // Sets ecx to 0 and edx:eax to 1, so divl divides 1 by 0 and the processor raises a divide
    // error.
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\txorl %%edx, %%edx\n\tdivl %%ecx"
                 :
                 :
                 : "eax", "ecx", "edx", "cc");
}

__attribute__((noinline)) void CallThroughNullPointer() {
    void (*volatile function)() = nullptr;
    void (*const target)() = function;
    target();
    asm volatile("" : : : "memory");  // no tail call: the caller's frame stays
}

void RaiseFault(FaultKind kind) {
    switch (kind) {
        case FaultKind::kSegv:
            WriteThroughNullPointer();
            break;
        case FaultKind::kFpe:
            DivideByZero();
            break;
        case FaultKind::kCall:
            CallThroughNullPointer();
            break;
    }
}

FaultKind KindOf(std::string_view word, bool callAllowed) {
    if (word == "segv") return FaultKind::kSegv;
    if (word == "fpe") return FaultKind::kFpe;
    if (word == "call" && callAllowed) return FaultKind::kCall;
    throw LineError(callAllowed ? "fault takes NATIVE segv|fpe|call" : "crash takes segv|fpe");
}

bool IsServerNative(std::string_view name) {
    for (const abi::NativeInfo& native : ServerNatives())
        if (name == native.name) return true;
    return false;
}

}  // namespace

std::function<void()> ParseFaultCommand(const std::vector<std::string_view>& words) {
    if (words[0] == "crash") {
        if (words.size() != 2) throw LineError("wrong number of arguments for crash");
        const FaultKind kind = KindOf(words[1], false);
        return [kind] {
            FlushTranscript();
            RaiseFault(kind);
        };
    }
    if (words.size() != 3) throw LineError("wrong number of arguments for fault");
    const std::string native(words[1]);
    if (!IsServerNative(native)) throw LineError("unknown server native " + native);
    const FaultKind kind = KindOf(words[2], true);
    // Both values are captured by copy, since the words are mere views. Arming a native again
    // before it fires replaces its kind.
    return [native, kind] { ArmedFaults()[native] = kind; };
}

void RaiseArmedFault(const char* native) {
    auto& armed = ArmedFaults();
    if (armed.empty()) return;
    const auto found = armed.find(std::string_view(native));
    if (found == armed.end()) return;
    const FaultKind kind = found->second;
    // The kind is copied out first because erasing invalidates found; erasing before the fault is
    // what makes it fire once.
    armed.erase(found);
    FlushTranscript();
    RaiseFault(kind);
}

}  // namespace kerbo::hostsim
