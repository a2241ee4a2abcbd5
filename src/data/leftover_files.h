// Temporary files a killed save left next to the file it was replacing.
#pragma once

namespace kerbo::data {

// Removes the temporary files of kerbo's own name pattern in the tracks and
// players directories, one console line each; nothing else is touched.
void RemoveLeftoverTemporaryFiles();

}  // namespace kerbo::data
