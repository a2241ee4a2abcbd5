// What the view, admin and editor commands open once their checks have
// passed. The interpreter owns the checks; each action is one function here.
// The views are the interpreter's own; the browser, the admin panel and the
// editor are reached through the upper actions (upper_actions.h).
#pragma once

namespace kerbo::commands {

// "/r event": the event-list dialog (EventListView).
void ShowEventList(int playerid);
// "/r view [id]": the career of `subjectid`, in CareerViewOwn when it is the
// viewer's own, else in CareerViewOther.
void ShowCareerView(int playerid, int subjectid);
// "/r track NAME": the track-details dialog (TrackView) of a catalogued track.
void ShowTrackView(int playerid, int trackIndex);
// "/r track" with at least one track: the browser from its first page.
void OpenTrackBrowser(int playerid);
// "/r admin" by a game master.
void OpenAdminPanel(int playerid);
// "/r build" by a game master outside events and build mode: enter build mode.
void EnterBuildMode(int playerid);
// "/r confirmpos": whether the editor has asked the player for a position,
// and taking the player's position for it.
bool IsAwaitingPosition(int playerid);
void ConfirmPosition(int playerid);

}  // namespace kerbo::commands
