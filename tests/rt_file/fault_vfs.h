#pragma once
// A VFS over the default one that fails one kind of call on the files whose name ends in a given
// text, once armed: the way to give the second file of a commit an I/O error.
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace fixture {

class FaultVfs {
public:
    enum Op { Write, Sync, Lock };

    // Becomes the default VFS for connections opened from now on, until destroyed.
    FaultVfs() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "rt_fault";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultVfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // The next `op` on a file whose path ends in `suffix` (or holds it anywhere) fails with an
    // I/O error.
    void arm(Op op, std::string suffix, bool anywhere = false) {
        die_ = false;
        op_ = op;
        suffix_ = std::move(suffix);
        anywhere_ = anywhere;
        armed_ = true;
        fired_ = false;
    }
    // The process ends on the spot at that call instead, as in a crash (exit status 9).
    void arm_crash(Op op, std::string suffix) {
        arm(op, std::move(suffix));
        die_ = true;
    }
    void disarm() { armed_ = false; }
    bool fired() const { return fired_; }

private:
    struct File {
        sqlite3_file base;
        FaultVfs* owner;
        std::string* name;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    bool hit(File* f, Op op) {
        if (!armed_ || op != op_ || !f->name) return false;
        const std::string& n = *f->name;
        bool match = anywhere_ ? n.find(suffix_) != std::string::npos
                               : n.size() >= suffix_.size() && n.compare(n.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
        if (!match) return false;
        armed_ = false;
        fired_ = true;
        if (die_) _exit(9);
        return true;
    }

    static File* of(sqlite3_file* p) { return reinterpret_cast<File*>(p); }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out) {
        auto* self = static_cast<FaultVfs*>(vfs->pAppData);
        File* f = of(file);
        std::memset(f, 0, sizeof(File));
        int rc = self->base_->xOpen(self->base_, name, f->real(), flags, out);
        if (rc != SQLITE_OK) return rc;
        f->owner = self;
        f->name = new std::string(name ? name : "");
        static const sqlite3_io_methods methods = {
            1,
            [](sqlite3_file* p) {
                File* f = of(p);
                int rc = f->real()->pMethods ? f->real()->pMethods->xClose(f->real()) : SQLITE_OK;
                delete f->name;
                f->name = nullptr;
                return rc;
            },
            [](sqlite3_file* p, void* buf, int n, sqlite3_int64 off) { return of(p)->real()->pMethods->xRead(of(p)->real(), buf, n, off); },
            [](sqlite3_file* p, const void* buf, int n, sqlite3_int64 off) {
                if (of(p)->owner->hit(of(p), Write)) return SQLITE_IOERR_WRITE;
                return of(p)->real()->pMethods->xWrite(of(p)->real(), buf, n, off);
            },
            [](sqlite3_file* p, sqlite3_int64 size) { return of(p)->real()->pMethods->xTruncate(of(p)->real(), size); },
            [](sqlite3_file* p, int flags) {
                if (of(p)->owner->hit(of(p), Sync)) return SQLITE_IOERR_FSYNC;
                return of(p)->real()->pMethods->xSync(of(p)->real(), flags);
            },
            [](sqlite3_file* p, sqlite3_int64* size) { return of(p)->real()->pMethods->xFileSize(of(p)->real(), size); },
            [](sqlite3_file* p, int lock) {
                if (lock == SQLITE_LOCK_EXCLUSIVE && of(p)->owner->hit(of(p), Lock)) return SQLITE_IOERR_LOCK;
                return of(p)->real()->pMethods->xLock(of(p)->real(), lock);
            },
            [](sqlite3_file* p, int lock) { return of(p)->real()->pMethods->xUnlock(of(p)->real(), lock); },
            [](sqlite3_file* p, int* out) { return of(p)->real()->pMethods->xCheckReservedLock(of(p)->real(), out); },
            [](sqlite3_file* p, int op, void* arg) { return of(p)->real()->pMethods->xFileControl(of(p)->real(), op, arg); },
            [](sqlite3_file* p) { return of(p)->real()->pMethods->xSectorSize(of(p)->real()); },
            [](sqlite3_file* p) { return of(p)->real()->pMethods->xDeviceCharacteristics(of(p)->real()); },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // version 1: no shared memory, no mmap
        };
        f->base.pMethods = &methods;
        return SQLITE_OK;
    }

    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    std::atomic<bool> armed_{false}, fired_{false};
    Op op_ = Write;
    bool anywhere_ = false;
    bool die_ = false;
    std::string suffix_;
};

}  // namespace fixture
