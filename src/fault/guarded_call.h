// A call that a hardware fault may abandon: on POSIX the fault handler jumps
// back out of it (sigsetjmp/siglongjmp); a Windows build puts a structured
// exception frame behind the same calls.
// Signal-handler rules: src/fault/README.md.
#pragma once

namespace kerbo::fault {

using GuardedFunction = int (*)(void* context);

// Runs fn(context). Returns true and sets *result when it ran to its end;
// returns false when AbandonGuardedCall() left it.
bool CallGuarded(GuardedFunction fn, void* context, int* result);

// Whether this thread is inside a CallGuarded.
bool InGuardedCall();

// Leaves the innermost CallGuarded of this thread at once: nothing the call
// did is undone. Only valid while InGuardedCall().
[[noreturn]] void AbandonGuardedCall();

}  // namespace kerbo::fault
