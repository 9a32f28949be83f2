#include "programs/common/program.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "data/routines/startup.h"
#include "platform/rt/error.h"
#include "programs/common/console.h"

namespace programs {

DataLayer::DataLayer(const data::LayerOptions& options) {
    install_console();
    // A closeout or restore left half done is finished or undone before any file is opened.
    if (!routines::run_folder_check()) std::exit(EXIT_FAILURE);
    data::SetLayerOptions(options);
    data::SetDataLayerErrors(&errors_);
    data::DataLayerInit();
}

DataLayer::~DataLayer() {
    data::DataLayerKill();
    data::SetDataLayerErrors(nullptr);
}

bool remove_tempfile() {
    namespace stdfs = std::filesystem;
    bool ok = true;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(".", ec)) {
        std::string name = e.path().filename().string();
        std::string low = name;
        std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
        if (low != "tempfile" && low != "tempfile.tps" && low != "tempfile-journal" && low != "tempfile.tps-journal")
            continue;
        std::error_code rm;
        if (!stdfs::remove(e.path(), rm) && rm) {
            warn("Cannot delete " + name + ": " + rm.message());
            ok = false;
        }
    }
    return ok;
}

std::string shown_name(const rt::file::File& f) {
    std::string p = f.disk_path();
    if (p.rfind("./", 0) == 0) p.erase(0, 2);
    return p;
}

bool add_record(abc::FileManager& manager) {
    rt::file::ADD(manager.file());
    if (!rt::ERRORCODE()) return true;
    manager.Errors()->SetErrors();
    if (rt::ERRORCODE() == rt::err::DuplicateKey) {
        manager.ThrowMessage(abc::Msg::DuplicateKey, manager.file().duplicate_key_label());
    } else {
        manager.Throw(abc::Msg::AddFailed);
    }
    return false;
}

}  // namespace programs
