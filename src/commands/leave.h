// Taking a player out of their event by command: "/r leave" and the internal
// leave words that death, disconnect and the admin panel's forced end send.
// A creator who leaves before the start signal cancels the event for all.
#pragma once

#include "race/event.h"

namespace kerbo::commands {

// The internal sub-command words; no help line names them, and only their
// callers use them (race_command.h: LeaveCommandOf...): typed by a player
// they are unknown words.
inline constexpr const char* kLeaveDeathOrDisconnectWord = "leave_cause_of_death_or_disconnect";
inline constexpr const char* kLeaveAdminWord = "leave_cause_of_admin";

enum class LeaveCause {
    Command,            // "/r leave", "/r l": refused during the countdown
    DeathOrDisconnect,  // may cancel the event like a command
    Admin,              // forced end: a leaving creator cancels nothing
};

// The player is a participant of `event`. Takes them out, cancels the event
// for the others when the creator leaves before the start signal (except for
// the admin's forced end), destroys an emptied event and tells the player.
void LeaveEvent(int playerid, race::Event& event, LeaveCause cause);

// Whether the player's leave for `cause` cancels the event for the others.
bool LeaveCancelsEvent(int playerid, const race::Event& event, LeaveCause cause);
// The rest of a leave once the player is out of the event's list: the others
// go when `cancels`, an emptied event is destroyed (`event` may be gone on
// return). Also for a leave a fault cut short.
void FinishLeave(race::Event& event, bool cancels);

}  // namespace kerbo::commands
