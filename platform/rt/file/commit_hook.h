#pragma once
// What runs after a commit: kept apart from file.h so the layer that sets it alone includes it.
#include <vector>

#include "platform/rt/file/file.h"

namespace rt::file {

// Runs on the committing thread after each COMMIT that wrote (its transaction has ended), with
// the files that took part. One process-wide hook, none by default: a plain pointer, so a
// commit without one costs one test.
using CommitHook = void (*)(const std::vector<const File*>& committed);
void set_commit_hook(CommitHook hook);

}  // namespace rt::file
