// Files that let scenarios of separate kerbo-host processes meet: `touch`
// makes one, `wait-file` lets real time pass (ticking as `wait` does) until
// one exists; `remove` takes a file away under the plugin's feet (a track
// file an operator deleted).
#pragma once

#include <string>

namespace kerbo::hostsim {

// Creates PATH (empty) when missing; fails the line when it cannot.
void TouchFile(const std::string& path);
// Waits in 5 ms steps, each a `wait`, until PATH exists; fails the line
// when it has not appeared within maxMs.
void WaitForFile(const std::string& path, int maxMs);
// Removes the file PATH; fails the line when there is none or it stays.
void RemoveFile(const std::string& path);

}  // namespace kerbo::hostsim
