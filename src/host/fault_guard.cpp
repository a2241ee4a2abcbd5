#include "host/fault_guard.h"

#include "host/log.h"
#include "host/natives.h"

namespace kerbo::host {
namespace {

thread_local GuardFrame* activeFrame = nullptr;

}  // namespace

GuardFrame* ActiveGuardFrame() { return activeFrame; }
void SetActiveGuardFrame(GuardFrame* frame) { activeFrame = frame; }

void AbandonGuardedRegion() { KERBO_GUARD_LONGJMP(activeFrame->jump); }

int HandleGuardedFault(const FaultGuard& guard, int playerid) {
    if (guard.kicksPlayer) {
        natives::SendClientMessage(
            playerid, "{00EEEE} [赛车] 系统检测到您的游戏状态不正常, 请重新连接服务器.");
        natives::Kick(playerid);
    }
    Log("Exception raised at %s (line: %d) in %s.", guard.name, guard.line, guard.file);
    return guard.resultAfterFault;
}

}  // namespace kerbo::host
