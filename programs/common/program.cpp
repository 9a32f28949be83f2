/*
 * Starts and ends the data layer for a program and offers small helpers on its files. A DataLayer
 * object must outlive all use of the data files: its constructor sets up the terminal, checks the
 * folder and opens the layer, and its destructor undoes this after waiting for the threads.
 */
#include "programs/common/program.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "data/routines/startup.h"
#include "platform/rt/error.h"
#include "platform/rt/file/stations.h"
#include "platform/rt/thread.h"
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
    // Every thread is joined and the station leaves the register (its heartbeat joined) before
    // the process tears down what they use.
    const bool ended = rt::wait_all_threads(std::chrono::seconds(30));
    data::DataLayerKill();
    // The layer's pointer is cleared because errors_ is destroyed right after this body.
    data::SetDataLayerErrors(nullptr);
    rt::file::stations::set_station(nullptr);
    // A thread still running after 30 seconds could use static objects while they are destroyed.
    // _exit skips that destruction, but also the flushing of stdio, hence the fflush.
    if (!ended) {
        std::fflush(nullptr);
        ::_exit(EXIT_FAILURE);
    }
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
        // remove also returns false when the file is already gone; only a set error code is a
        // failure.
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
