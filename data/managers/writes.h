#pragma once
// The quiet writes of a posting (platform/abc/data/write.h) by the file they write, on this
// thread's file managers: `if (auto f = update(FileId::STOCK)) return f;`.
#include "data/managers/managers.h"
#include "platform/abc/data/write.h"

namespace data {

inline abc::WriteFailure failure_of(FileId id) { return abc::failure_of(access(id)); }
inline abc::Failure update(FileId id) { return abc::update(access(id)); }
inline abc::Failure insert(FileId id) { return abc::insert(access(id)); }
inline abc::Failure remove_current(FileId id) { return abc::remove_current(access(id)); }

}  // namespace data
