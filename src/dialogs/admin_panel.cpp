/*
 * Builds and shows the admin panel and acts on the line picked in it. Forced ending takes a second
 * dialog for confirmation, while the maintenance switch acts at once. Apart from closing the panel
 * or opening that confirmation, each path shows the panel again, with its text built afresh from
 * the current state.
 */
#include "dialogs/admin_panel.h"

#include "data/player_slot.h"
#include "dialogs/player_command.h"
#include "host/dialog_ids.h"
#include "host/maintenance.h"
#include "host/natives.h"
#include "host/version.h"
#include "race/event.h"

namespace kerbo::dialogs {
namespace {

void Tell(int playerid, const char* text) { natives::SendClientMessage(playerid, text); }

// With no event running there is nothing to confirm, so the player gets a message and the panel
// instead of the question.
void AskToEndAllEvents(int playerid) {
    if (race::EventList.empty()) {
        Tell(playerid, "{00EEEE} [赛车] 当前尚无正在进行的赛事.");
        ShowAdminPanel(playerid);
        return;
    }
    natives::ShowPlayerDialog(playerid, host::ForceEndConfirm, host::MessageBoxStyle,
                              "您确定要强制结束所有比赛吗?", "是", "否");
}

// Maintenance changes only while no event runs.
void ToggleMaintenance(int playerid) {
    if (!race::EventList.empty()) {
        Tell(playerid, "{00EEEE} [赛车] 请先强制结束所有正在进行的赛事!");
    } else {
        host::maintenanceMode = !host::maintenanceMode;
        natives::SendClientMessageToAll(
            host::maintenanceMode ? "{00EEEE} [赛车] 系统进入维护状态, 请等待管理员维护完毕."
                                  : "{00EEEE} [赛车] 系统维护完毕.");
    }
    ShowAdminPanel(playerid);
}

// The walk is over the slot table, so events that end on the way do not
// disturb it.
void EndAllEvents(int playerid) {
    // Events are ended through their participants: each slot is asked at its turn whether its
    // player is in an event, so departures earlier in the walk are already taken into account.
    for (int id = 0; id < data::kPlayerSlotCount; ++id) {
        if (race::EventOfPlayer(id) != nullptr) LeaveEventByAdmin(id);
    }
    const std::string announcement = "{00EEEE} [赛车] 管理员 " + natives::PlayerName(playerid) +
                                     "(" + std::to_string(playerid) + ") 强制结束了所有比赛.";
    natives::SendClientMessageToAll(announcement.c_str());
}

}  // namespace

std::string AdminPanelText() {
    std::string text = "{00EE00}Tovrik's Race System 控制面板\n版本号: {00EEEE}v";
    text += host::kVersionText;
    text +=
        std::string(", {FFFFFF}Build {00EEEE}") + host::kBuildDate + ", " + host::kBuildTime + "\n";
    text += std::string("{FFFFFF}维护模式: {00EEEE}") + (host::maintenanceMode ? "是" : "否") +
            "{FFFFFF}\n";
    text += "强制结束所有比赛\n";
    text += "打开/关闭维护模式";
    return text;
}

void ShowAdminPanel(int playerid) {
    const std::string text = AdminPanelText();
    natives::ShowPlayerDialog(playerid, host::AdminPanel, host::ListStyle, text.c_str(), "执行",
                              "关闭");
}

void OnAdminPanelResponse(int playerid, int response, int listitem) {
    if (response == 0) return;
    if (listitem == kForceEndLine) {
        AskToEndAllEvents(playerid);
    } else if (listitem == kMaintenanceToggleLine) {
        ToggleMaintenance(playerid);
    } else {
        // The lines that only inform have no action, so picking one brings the panel back.
        ShowAdminPanel(playerid);
    }
}

// Both answers lead back to the panel; only a non-zero response ends the events first.
void OnForceEndConfirmResponse(int playerid, int response) {
    if (response != 0) EndAllEvents(playerid);
    ShowAdminPanel(playerid);
}

}  // namespace kerbo::dialogs
