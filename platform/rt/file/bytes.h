#pragma once
// Reading a file's bytes beside the engine's own connections. A process's locks on a data file
// go when it closes any descriptor of that file, so a file read with the C library while a save
// holds it would let another station in under the save. Read through the engine, the file is
// closed only when this process holds no lock on it.
#include <functional>
#include <string>
#include <string_view>

namespace rt::file {

// Hands the file's bytes to `chunk` a piece at a time, from the start, until `chunk` returns
// false or the file ends. False when the file could not be opened or read.
bool read_bytes(const std::string& path, const std::function<bool(std::string_view)>& chunk);

}  // namespace rt::file
