#pragma once
// Files that hold secrets (the users store, backup archives, exports of card numbers) are made
// for their owner alone, or their owner and the group of their folder (the firm's accounts that
// share it), whatever the process's umask: never readable by everyone.
#include <string>

namespace rt {

enum class Readers {
    Owner,          // 0600
    OwnerAndGroup,  // 0660, the group of the folder the file lies in
};

// Creates the file, or empties one that exists, with those permissions before anything is
// written. The open descriptor (write only), or -1 with errno set.
int create_private_file(const std::string& path, Readers who);
// Narrows an existing file to those permissions (and the folder's group); false when it cannot.
bool make_private(const std::string& path, Readers who);

}  // namespace rt
