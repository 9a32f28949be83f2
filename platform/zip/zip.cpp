/*
 * Writes, lists, extracts and verifies zip archives through a libzip loaded at run time, and
 * computes file checksums with libsodium. write_archive and Reader::open load the library first;
 * later calls go through lz(), which dereferences the table unchecked, so a Reader can extract
 * only after a successful open. An archive grows beside its target under a .part name and is
 * renamed once complete. A Reader holds the libzip handle together with a list of entries, whose
 * index and size steer extraction. The int results are 0 for success, with a text in error
 * otherwise.
 */
#include "platform/zip/zip.h"

#include <dlfcn.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "platform/rt/loading.h"
#include "platform/rt/private_file.h"

namespace zipkit {

namespace {

namespace stdfs = std::filesystem;

// libzip (and with it the cryptography library it links) is loaded when an archive is first
// made or read, not at every start: most sessions make none.
struct ZipApi {
    // decltype does not evaluate its operand, so the signatures come from zip.h without making the
    // program link against the library.
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_init_with_code) error_init_with_code;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_add) file_add;
    decltype(&::zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&::zip_file_set_external_attributes) file_set_external_attributes;
    decltype(&::zip_file_strerror) file_strerror;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_open) open;
    decltype(&::zip_register_progress_callback_with_state) register_progress_callback_with_state;
    decltype(&::zip_set_file_compression) set_file_compression;
    decltype(&::zip_source_file) source_file;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_stat_init) stat_init;
    decltype(&::zip_strerror) strerror;
};

// The static initialiser runs once per process, and its failure is remembered like its success:
// later calls return the same null and the same text without trying again. failed is declared
// before api because the initialiser writes to it.
const ZipApi* loaded_api(std::string& why) {
    static std::string failed;
    static const ZipApi* api = []() -> const ZipApi* {
        // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, and not at
        // some later call. The handle stays open because the table points into the library.
        void* lib = ::dlopen(APP_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = ::dlerror();
            failed = std::string("The archive library (") + APP_LIBZIP_SONAME + ") cannot be loaded: " + (e ? e : "not found");
            return nullptr;
        }
        rt::crypto_loaded();
        static ZipApi a;
        bool ok = true;
        // Takes the pointer type from the member it fills. A missing symbol only clears ok, and
        // the single test after the last bind keeps an incomplete table from being handed out.
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            if (!fn) ok = false;
        };
        bind(a.close, "zip_close");
        bind(a.discard, "zip_discard");
        bind(a.error_fini, "zip_error_fini");
        bind(a.error_init_with_code, "zip_error_init_with_code");
        bind(a.error_strerror, "zip_error_strerror");
        bind(a.fclose, "zip_fclose");
        bind(a.file_add, "zip_file_add");
        bind(a.file_get_external_attributes, "zip_file_get_external_attributes");
        bind(a.file_set_external_attributes, "zip_file_set_external_attributes");
        bind(a.file_strerror, "zip_file_strerror");
        bind(a.fopen_index, "zip_fopen_index");
        bind(a.fread, "zip_fread");
        bind(a.get_num_entries, "zip_get_num_entries");
        bind(a.open, "zip_open");
        bind(a.register_progress_callback_with_state, "zip_register_progress_callback_with_state");
        bind(a.set_file_compression, "zip_set_file_compression");
        bind(a.source_file, "zip_source_file");
        bind(a.source_free, "zip_source_free");
        bind(a.stat_index, "zip_stat_index");
        bind(a.stat_init, "zip_stat_init");
        bind(a.strerror, "zip_strerror");
        if (!ok) {
            failed = std::string("The archive library (") + APP_LIBZIP_SONAME + ") lacks a function this program calls.";
            return nullptr;
        }
        return &a;
    }();
    if (!api) why = failed;
    return api;
}

// The loaded library: only called once write_archive or Reader::open has loaded it.
const ZipApi& lz() {
    std::string unused;
    return *loaded_api(unused);
}

zip_t* Z(void* p) { return static_cast<zip_t*>(p); }

// The text of an error code from zip_open.
std::string open_error(const std::string& archive, int code) {
    // libzip's own text ("File already exists") reads as if something on disk were in the way.
    if (code == ZIP_ER_EXISTS) return archive + ": the archive names a file twice, so it was not made by a backup";
    // zip_open gives no handle when it fails, so the text has to be built from the bare code. It
    // is copied into a string before error_fini releases the storage behind it.
    zip_error_t ze;
    lz().error_init_with_code(&ze, code);
    std::string text = archive + ": " + lz().error_strerror(&ze);
    lz().error_fini(&ze);
    return text;
}

std::string zip_text(zip_t* za) { return za ? lz().strerror(za) : "cannot open the archive"; }

// libzip reports a fraction from 0 to 1, passed on as a truncated percentage: 0.427 becomes 42.
// Both the pointer and the function behind it may be empty.
void progress_thunk(zip_t*, double done, void* state) {
    auto* fn = static_cast<const std::function<void(int)>*>(state);
    if (fn && *fn) (*fn)(int(done * 100));
}

}  // namespace

// Work is done on the .part file up to the final rename, so a failure before that leaves an
// earlier archive of the same name as it was.
int write_archive(const std::string& archive, const std::vector<Source>& files, int level, std::string& error,
                  const std::function<void(int)>& progress) {
    if (!loaded_api(error)) return 6;
    std::error_code ec;
    stdfs::path target(archive);
    // A bare file name has no parent path, and there is then no folder to create. If creating the
    // folder fails, opening the .part file inside it fails in turn.
    if (target.has_parent_path()) stdfs::create_directories(target.parent_path(), ec);
    const std::string tmp = archive + ".part";
    stdfs::remove(tmp, ec);
    // An archive carries the company's data and the users' password hashes: made for the firm's
    // accounts alone before a byte is in it (libzip keeps the mode of the file it replaces).
    if (int fd = rt::create_private_file(tmp, rt::Readers::OwnerAndGroup); fd >= 0) ::close(fd);
    int code = 0;
    zip_t* za = lz().open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        error = open_error(archive, code);
        return code ? code : 1;
    }
    for (const auto& f : files) {
        // The start 0 and length -1 take the whole file. Its contents are read when the archive is
        // closed, so the source files must stay in place until then.
        zip_source_t* src = lz().source_file(za, f.path.c_str(), 0, -1);
        // ZIP_FL_OVERWRITE lets a later source with the same entry name replace the earlier one.
        // Without it, a repeated name would make the call fail.
        zip_int64_t idx = src ? lz().file_add(za, f.entry.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            // file_add takes over the source only when it succeeds; after a failure it still
            // belongs to this function. The error text is fetched before discard, which frees the
            // handle it comes from.
            if (src) lz().source_free(src);
            error = f.path + ": " + zip_text(za);
            lz().discard(za);
            stdfs::remove(tmp, ec);
            return 2;
        }
        lz().set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
        // The upper 16 bits hold the Unix mode: a regular file with 0644 is 0x81A4, stored as
        // 0x81A40000. Reader::open shifts it back down to tell files from links and folders.
        lz().file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16);
    }
    // The callback receives the address of progress, which stays valid because close runs within
    // this function. The 0.01 asks for calls about one percent apart. The const removed for the
    // void pointer is restored in progress_thunk.
    if (progress) lz().register_progress_callback_with_state(za, 0.01, progress_thunk, nullptr,
                                                            const_cast<std::function<void(int)>*>(&progress));
    // Compression and writing happen in this call. On failure libzip keeps the handle alive, so it
    // must still be discarded; on success the handle is gone and must not be touched again.
    if (lz().close(za) != 0) {
        error = archive + ": " + zip_text(za);
        lz().discard(za);
        stdfs::remove(tmp, ec);
        return 3;
    }
    if (files.empty()) {
        // libzip writes no file for an empty archive: an empty zip is its end record alone.
        static const unsigned char eocd[22] = {0x50, 0x4b, 0x05, 0x06};
        std::FILE* out = std::fopen(tmp.c_str(), "wb");
        if (!out || std::fwrite(eocd, 1, sizeof eocd, out) != sizeof eocd || std::fclose(out) != 0) {
            error = archive + ": cannot write";
            return 4;
        }
    }
    // Comes before the rename, so that the access rights are settled when the archive appears
    // under its final name.
    rt::make_private(tmp, rt::Readers::OwnerAndGroup);
    stdfs::rename(tmp, target, ec);
    if (ec) {
        error = archive + ": " + ec.message();
        stdfs::remove(tmp, ec);
        return 5;
    }
    return 0;
}

Reader::~Reader() { close(); }

// Discard suits a handle opened for reading, as there is nothing to write back. Clearing za_ makes
// a second call harmless, and the entries go too because their indexes belong to the closed
// archive.
void Reader::close() {
    if (za_) lz().discard(Z(za_));
    za_ = nullptr;
    entries_.clear();
}

// Closes whatever was open first, so a Reader can be used again and a failed open leaves it empty.
int Reader::open(const std::string& archive, std::string& error) {
    close();
    if (!loaded_api(error)) return 6;
    int code = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks, so some damaged archives are
    // already refused here.
    zip_t* za = lz().open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        error = open_error(archive, code);
        return code ? code : 1;
    }
    za_ = za;
    zip_int64_t n = lz().get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        lz().stat_init(&st);
        if (lz().stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0) continue;
        Entry e;
        // The archive's own index is stored because skipped entries shift the list: if entry 2
        // cannot be described, entries_[2] holds index 3.
        e.index = zip_uint64_t(i);
        e.name = st.name ? st.name : "";
        // An unknown size becomes 0, and extract then refuses the entry as soon as it yields a
        // byte.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        // Some writers end folder names with a backslash, so both separators mark a directory.
        e.directory = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (lz().file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX) {
            // The mode sits in the upper half: 0x81A40000 gives 0x81A4, a regular file. The
            // attributes are read this way only when the entry says it was made on Unix.
            const unsigned mode = attr >> 16;
            // Permission bits alone (no file type) are what many writers give a plain file.
            if (mode & S_IFMT) {
                e.link = S_ISLNK(mode);
                e.directory = e.directory || S_ISDIR(mode);
                // What remains after links, folders and regular files are kinds such as devices,
                // pipes and sockets.
                e.special = !e.link && !S_ISDIR(mode) && !S_ISREG(mode);
            }
        }
        entries_.push_back(std::move(e));
    }
    return 0;
}

// An empty path reads the entry to its end without writing, which is how verify checks it. After a
// failure the file at path may hold part of the data.
int Reader::extract(const Entry& e, const std::string& path, std::string& error) {
    zip_file_t* zf = lz().fopen_index(Z(za_), e.index, 0);
    if (!zf) {
        error = e.name + ": " + zip_text(Z(za_));
        return 6;
    }
    std::FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!path.empty() && !out) {
        lz().fclose(zf);
        error = path + ": cannot write";
        return 7;
    }
    char buf[1 << 16];
    zip_int64_t n;
    bool ok = true;
    uint64_t total = 0;
    while (ok && (n = lz().fread(zf, buf, sizeof buf)) > 0) {
        total += uint64_t(n);
        // The count is compared before the block is written. With a recorded size of 1000, a block
        // bringing the total to 1001 stops the loop and is not stored.
        if (total > e.size) {
            error = e.name + ": holds more than the archive says";
            ok = false;
        } else if (out && std::fwrite(buf, 1, size_t(n), out) != size_t(n)) {
            error = path + ": cannot write";
            ok = false;
        }
    }
    // ok is tested first because n belongs to the failed read only when the loop did not stop for
    // another reason.
    if (ok && n < 0) {
        error = e.name + ": " + lz().file_strerror(zf);
        ok = false;
    }
    // Closing checks the checksum of what was read.
    if (lz().fclose(zf) != 0 && ok) {
        error = e.name + ": the checksum does not match";
        ok = false;
    }
    // Buffered bytes may reach the disk only at this close, so a full disk can first show here.
    if (out && std::fclose(out) != 0 && ok) {
        error = path + ": cannot write";
        ok = false;
    }
    return ok ? 0 : 8;
}

// Returns up to n bytes. An entry shorter than that is no error: asking for 512 bytes of a
// 100-byte entry leaves out with 100.
int Reader::read_head(const Entry& e, size_t n, std::string& out, std::string& error) {
    out.clear();
    zip_file_t* zf = lz().fopen_index(Z(za_), e.index, 0);
    if (!zf) {
        error = e.name + ": " + zip_text(Z(za_));
        return 6;
    }
    out.resize(n);
    size_t got = 0;
    zip_int64_t r = 0;
    while (got < n && (r = lz().fread(zf, out.data() + got, n - got)) > 0) got += size_t(r);
    out.resize(got);
    lz().fclose(zf);  // its checksum is not known before the end
    if (r < 0) {
        error = e.name + ": cannot be read";
        return 8;
    }
    return 0;
}

// Reads each entry that is not a folder to its end and stops at the first that fails, so error
// names that one.
int Reader::verify(std::string& error) {
    for (const auto& e : entries_) {
        if (e.directory) continue;
        if (int code = extract(e, {}, error)) return code;
    }
    return 0;
}

int verify_archive(const std::string& archive, std::string& error) {
    Reader r;
    if (int code = r.open(archive, error)) return code;
    return r.verify(error);
}

// Gives the unkeyed 32-byte BLAKE2b hash as 64 hex digits; the buffer of 65 leaves room for the
// closing zero. An empty string means failure, since even an empty file has a hash.
std::string file_checksum(const std::string& path) {
    if (sodium_init() < 0) return {};
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return {};
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, 32);
    unsigned char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) crypto_generichash_update(&st, buf, n);
    // fread returns 0 both at the end and on an error. Without this test, the hash of a partly
    // read file would pass for the whole.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return {};
    unsigned char sum[32];
    crypto_generichash_final(&st, sum, sizeof sum);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, sum, sizeof sum);
    return hex;
}

}  // namespace zipkit
