#include "platform/abc/data/write.h"

#include "platform/rt/error.h"
#include "platform/rt/ui/message.h"

namespace abc {

void WriteFailure::report() const {
    if (file) file->ReportWriteError(code, text, duplicate_key);
    else if (!text.empty()) rt::MESSAGE(text, "Excuse me...", rt::Icon::Exclamation);
}

WriteFailure refusal(std::string why) { return WriteFailure{nullptr, 0, std::move(why), {}}; }

WriteFailure failure_of(FileManager* file) {
    return WriteFailure{file, rt::ERRORCODE() ? rt::ERRORCODE() : rt::err::NoTransaction, rt::ERROR(),
                        file->file().duplicate_key_label()};
}

Failure update(FileManager* file) {
    if (file->TryUpdate() == Level::Benign) return std::nullopt;
    return failure_of(file);
}

Failure insert(FileManager* file) {
    if (file->TryInsert() == Level::Benign) return std::nullopt;
    return failure_of(file);
}

Failure remove_current(FileManager* file) {
    const rt::file::Position pos = rt::file::POSITION(file->file());
    rt::file::DELETE(file->file());
    if (rt::ERRORCODE()) return failure_of(file);
    // A reservation deleted here (a new document given up) is not the manager's to give up again:
    // its place may hold another station's record next.
    file->Written(pos);
    return std::nullopt;
}

}  // namespace abc
