// The store Settings.ini chooses ([Storage] Kind): the INI files unless it
// names PostgreSQL. Opened by Load before the tracks are read; closed by
// Unload and by every module reset.
#pragma once

namespace kerbo::plugin {

// False, with one console line saying why, when the chosen store cannot be
// used: Load then fails rather than write INI files that would fork the
// shared data.
bool OpenChosenStore();
// Tries what is queued for the database for a while (the rest stays in the
// journal for the next start) and goes back to the INI store.
void CloseChosenStore();

}  // namespace kerbo::plugin
