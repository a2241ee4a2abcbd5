#include "commands/create_event.h"

#include "data/ini_lists.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/natives.h"
#include "race/event.h"

namespace kerbo::commands {
namespace {

std::string LevelName(int level) {
    if (level < 0) return "不限时";
    return data::settings.trackLevelNames[static_cast<std::size_t>(level)];
}

// The track's own name: a typed name was looked up byte for byte, so it
// reads as typed.
void Announce(int playerid, const data::Track& track, int level) {
    std::string text = "{00EEEE} [赛车] ";
    text += natives::PlayerName(playerid);
    text += " 发起了比赛 " + track.name + " (等级:" + LevelName(level) + "), ";
    if (level > -1) {
        text += "挑战失败分数修正:" + std::to_string(track.levelInfo.FailedScoreFix) + ", ";
    }
    text += "输入 /r join " + std::to_string(playerid) + " 加入比赛.";
    natives::SendClientMessageToAll(text.c_str());
}

}  // namespace

void CreateEventOnTrack(int playerid, int trackIndex, int level) {
    const data::Track* track = data::TrackAt(trackIndex);
    if (track == nullptr) {
        natives::SendClientMessage(playerid, "{00EEEE} [赛车] 您指定的赛道不存在!");
        return;
    }
    // A level without a time limit is refused as one that does not exist.
    if (!race::IsStartableLevel(*track, level)) {
        natives::SendClientMessage(playerid, "{00EEEE} [赛车] 您指定的等级不存在!");
        return;
    }

    race::Event& event = race::CreateEvent(playerid, trackIndex, level);
    race::JoinEvent(event, playerid);
    race::TeleportToStart(event, playerid);
    Announce(playerid, *track, level);
    natives::SendClientMessage(playerid,
                               "{00EEEE} [赛车] 当参赛选手准备好的时候, 请输入 /r go 开始比赛.");
}

void CreateEventCommand(int playerid, const std::string& trackWord, const std::string& levelWord) {
    CreateEventOnTrack(playerid, data::FindTrack(trackWord), data::FieldToInt(levelWord));
}

}  // namespace kerbo::commands
