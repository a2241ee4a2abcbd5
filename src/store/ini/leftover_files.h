// Temporary files a killed save left next to the file it was replacing, and
// files a killed two-step rename left between its steps.
#pragma once

namespace kerbo::store {

// Removes the temporary files of kerbo's own name pattern in the tracks and
// players directories, and gives a file left between a rename's two steps
// the name it was renamed to (unless a file has it), one console line each;
// nothing else is touched.
void RemoveLeftoverTemporaryFiles();

}  // namespace kerbo::store
