#include "platform/rt/file/native.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/rt/error.h"

namespace rt::file::detail {

namespace {

std::string q(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string fold_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string hash_column(const FieldDecl& f) { return std::string("rt_h_") + f.name; }

constexpr int kSlotId = 64, kSlotLo = 100, kSlotHi = 200, kSlotLimit = 999;

// Statement ids.
enum : uint64_t {
    kInsert = 1, kUpdate, kDelete, kById, kExists, kCount, kSchemaVersion,
    kGetKey = 0x100, kDup = 0x200, kCountKey = 0x300,
    kPage = 1ull << 32,
};

// "(a,b) > (?,?)" style comparison of terms against values, honouring each term's direction.
// `after` in the reading direction; inclusive admits equality. Slots record which value each ?
// binds: base + term index, or kSlotId for the record id term.
void group_sql(const std::vector<NativeFile::Term>& t, size_t b, size_t e, std::string& lhs, std::string& rhs) {
    lhs = "(";
    rhs = "(";
    for (size_t i = b; i < e; ++i) {
        if (i > b) {
            lhs += ',';
            rhs += ',';
        }
        lhs += t[i].expr;
        rhs += '?';
    }
    lhs += ')';
    rhs += ')';
}

void push_slots(const std::vector<NativeFile::Term>& t, size_t b, size_t e, int base, std::vector<int>& slots) {
    for (size_t i = b; i < e; ++i) slots.push_back(t[i].field < 0 ? kSlotId : base + static_cast<int>(i));
}

std::string compare_sql(const std::vector<NativeFile::Term>& t, bool forward, bool inclusive, int base,
                        std::vector<int>& slots) {
    // Groups of consecutive terms running the same way.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t i = 0; i < t.size();) {
        size_t j = i + 1;
        while (j < t.size() && t[j].desc == t[i].desc) ++j;
        groups.emplace_back(i, j);
        i = j;
    }
    auto op = [&](size_t g, bool strict) {
        bool up = t[groups[g].first].desc != forward;  // values grow in the reading direction
        if (strict) return std::string(up ? " > " : " < ");
        return std::string(up ? " >= " : " <= ");
    };
    std::string out;
    std::string lhs, rhs;
    if (groups.size() > 1) {
        // A leading bound on the first group lets the index range start at the anchor.
        group_sql(t, groups[0].first, groups[0].second, lhs, rhs);
        out += lhs + op(0, false) + rhs + " AND ";
        push_slots(t, groups[0].first, groups[0].second, base, slots);
    }
    std::string close;
    for (size_t g = 0; g < groups.size(); ++g) {
        group_sql(t, groups[g].first, groups[g].second, lhs, rhs);
        bool last = g + 1 == groups.size();
        if (last) {
            out += lhs + op(g, !inclusive) + rhs;
            push_slots(t, groups[g].first, groups[g].second, base, slots);
        } else {
            out += "(" + lhs + op(g, true) + rhs + " OR (" + lhs + " = " + rhs + " AND ";
            push_slots(t, groups[g].first, groups[g].second, base, slots);
            push_slots(t, groups[g].first, groups[g].second, base, slots);
            close += "))";
        }
    }
    return "(" + out + close + ")";
}

// Equal key values as the index compares them (text without regard to case); a difference
// only costs a slower read, never a wrong one.
bool same_key(const std::vector<Val>& a, const std::vector<Val>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].index() != b[i].index()) return false;
        if (const auto* s = std::get_if<std::string>(&a[i])) {
            if (fold_ascii(*s) != fold_ascii(std::get<std::string>(b[i]))) return false;
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- Cursor ----

Cursor::~Cursor() {
    if (decl)
        for (void* r : rows) decl->delete_record(r);
}

void Cursor::drop_cache() {
    count = 0;
    at = 0;
}

void Cursor::materialize(const NativeFile& f) {
    if (anchor == CacheRow && last < count) {
        id = ids[last];
        run_ahead = run_back = true;
        if (key >= 0) {
            f.key_values(key, rows[last], vals);
            // A walk over a key of sealed values goes on from the row's stored hash, also where
            // this station cannot open the value (else it would start again from blank).
            f.stored_hashes(key, id, last < unopened.size() ? unopened[last] : 0, vals);
            std::vector<Val> near;
            if (last > 0) {
                f.key_values(key, rows[last - 1], near);
                run_ahead = same_key(near, vals);
            }
            if (last + 1 < count) {
                f.key_values(key, rows[last + 1], near);
                run_back = same_key(near, vals);
            }
        }
        anchor = Row;
    }
    drop_cache();
}

void Cursor::set_projection(int p) {
    if (p == proj) return;
    // Rows read with other fields would leave those fields in the buffer.
    if (decl)
        for (void* r : rows) decl->delete_record(r);
    rows.clear();
    ids.clear();
    vers.clear();
    unopened.clear();
    drop_cache();
    proj = p;
}

void Cursor::start(int k, Anchor a) {
    key = k;
    anchor = a;
    vals.clear();
    id = 0;
    run_ahead = run_back = true;
    // Positioned by a value, the first read is most often a look at one neighbour (the
    // highest number below a value, the first line of a document): it reads that one alone,
    // and a walk from there doubles its pages as usual.
    page = a == Value ? 1 : 8;
    drop_cache();
}

// Files written by earlier versions declared their sealed columns with this collation of ours.
// It stays known to the engine's own connections so such a file can be read and upgraded; the
// upgrade removes it (no standard tool could check the file while it was there).
int former_sealed_collation(void*, int n1, const void* a, int n2, const void* b) {
    std::string x(static_cast<const char*>(a), static_cast<size_t>(n1));
    std::string y(static_cast<const char*>(b), static_cast<size_t>(n2));
    if (has_codec()) {
        x = codec().open(x).value_or(std::string());
        y = codec().open(y).value_or(std::string());
    }
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(x[i]), d = static_cast<unsigned char>(y[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if (d >= 'A' && d <= 'Z') d = static_cast<unsigned char>(d + 32);
        if (c != d) return c < d ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// ---- NativeFile ----

NativeFile::NativeFile(File& f) : File::Impl(f) { cur_.decl = &f.decl(); }

NativeFile::~NativeFile() {
    if (open()) do_close();
    drop_idle();
    drop_tx_stmts();
}

std::string NativeFile::table() const {
    std::string t = q(decl().label.empty() ? "data" : decl().label);
    return tx_db_ ? q(schema_) + "." + t : t;
}

void NativeFile::make_keys() {
    const auto& d = decl();
    find_offsets();
    protected_.assign(d.fields->size(), false);
    hashed_.assign(d.fields->size(), false);
    prot_.clear();
    for (const auto& name : d.protected_fields) {
        int i = field_index(d, name);
        if (i >= 0 && !protected_[static_cast<size_t>(i)]) {
            protected_[static_cast<size_t>(i)] = true;
            prot_.push_back(i);
        }
    }
    if (prot_.size() > 64) prot_.resize(64);  // the unopened mask has 64 bits
    make_plans();
    keys_.clear();
    for (const auto& k : d.keys) {
        KeyInfo ki;
        std::string blank;
        for (const auto& c : k.components) {
            int fi = field_index(d, c.field);
            if (fi < 0) {
                keys_.clear();
                return;
            }
            const auto& fd = (*d.fields)[static_cast<size_t>(fi)];
            bool prot = protected_[static_cast<size_t>(fi)];
            // A key over a sealed field indexes a keyed hash of its plain value.
            if (prot) hashed_[static_cast<size_t>(fi)] = true;
            std::string e = q(prot ? hash_column(fd) : std::string(fd.name));
            if (is_text(fd.type) && !k.nocase && !prot) e += " COLLATE BINARY";
            ki.terms.push_back({e, c.descending, fi});
            if (!blank.empty()) blank += " AND ";
            blank += e + ((is_text(fd.type) || prot) ? "=''" : "=0");
        }
        if (k.opt) ki.opt = "NOT (" + blank + ")";
        std::string cols;
        for (const auto& t : ki.terms) cols += (cols.empty() ? "" : ",") + t.expr + (t.desc ? " DESC" : "");
        ki.index_sql = std::string("CREATE ") + (k.dup ? "" : "UNIQUE ") + "INDEX " + q(k.label) + " ON " +
                       table() + "(" + cols + ")" + (ki.opt.empty() ? "" : " WHERE " + ki.opt);
        keys_.push_back(std::move(ki));
    }
}

std::string NativeFile::columns_sql() const {
    std::string s;
    for (const auto& f : *decl().fields) s += (s.empty() ? "" : ",") + q(f.name);
    return s;
}

std::string NativeFile::create_table_sql() const {
    std::string s = "CREATE TABLE " + table() + "(rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1";
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        s += "," + q(f.name);
        s += column_type(i);
    }
    for (size_t i = 0; i < fields.size(); ++i)
        if (hashed_[i]) s += "," + q(hash_column(fields[i])) + " TEXT NOT NULL DEFAULT ''";
    return s + ")";
}

std::string NativeFile::column_type(size_t i) const {
    const auto& f = (*decl().fields)[i];
    if (protected_[i]) return " TEXT NOT NULL DEFAULT ''";
    if (is_text(f.type)) return " TEXT NOT NULL DEFAULT '' COLLATE NOCASE";
    if (f.type == FieldType::Real) return " REAL NOT NULL DEFAULT 0";
    return " INTEGER NOT NULL DEFAULT 0";
}

FileIdentity identity_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

int sql_code(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return 0;
    case SQLITE_BUSY: case SQLITE_LOCKED: return err::FileLocked;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH: return err::AccessDenied;
    case SQLITE_CONSTRAINT:
        return (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) ? err::DuplicateKey
                                                                                    : err::FileSystemError;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return err::InvalidDataFile;
    case SQLITE_CANTOPEN: return err::FileNotFound;
    default: return err::FileSystemError;
    }
}

int NativeFile::map_error(int rc) const { return sql_code(rc); }

void NativeFile::fail_sql(int rc) {
    fail(map_error(rc), conn() ? sqlite3_errmsg(conn()) : sqlite3_errstr(rc));
}

int NativeFile::exec(const std::string& sql) {
    return sqlite3_exec(conn(), sql.c_str(), nullptr, nullptr, nullptr);
}

sqlite3_stmt* NativeFile::prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(conn(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    return s;
}

template <class Make>
NativeFile::Stmt& NativeFile::cached(uint64_t id, Make make) {
    auto& stmts = tx_db_ ? tx_stmts_ : stmts_;
    auto it = stmts.find(id);
    if (it != stmts.end()) return it->second;
    Stmt st;
    std::string sql = make(st.slots);
    st.s = prepare(sql);
    return stmts.emplace(id, std::move(st)).first->second;
}

void NativeFile::finalize_all() {
    for (auto* stmts : {&stmts_, &tx_stmts_}) {
        for (auto& [id, st] : *stmts) sqlite3_finalize(st.s);
        stmts->clear();
    }
}

void NativeFile::set_busy(int seconds) {
    busy_.set_seconds(seconds);
    busy_.set_file(file.name());
    busy_.set_marks({&share});
    if (db_) sqlite3_busy_handler(db_, busy_handler, &busy_);
}


int64_t NativeFile::schema_version() {
    Stmt& st = cached(kSchemaVersion, [](std::vector<int>&) { return std::string("PRAGMA schema_version"); });
    if (!st.s) return -1;
    const int64_t v = sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : -1;
    sqlite3_reset(st.s);
    return v;
}

bool NativeFile::take_idle(bool write) {
    if (!db_) return false;
    if (db_state_.write == write && db_state_.path == path_ && db_state_.id.known() && db_state_.id == identity_of(path_) &&
        sqlite3_get_autocommit(db_)) {
        set_busy(recover_seconds);
        if (quick_scan != db_state_.mapped) set_quick_scan(quick_scan);
        return true;
    }
    drop_idle();
    return false;
}

void NativeFile::drop_idle() {
    if (!db_ || open()) return;
    finalize_all();
    sqlite3_close(db_);
    db_ = nullptr;
    db_state_ = {};
}

int NativeFile::open_db(const std::string& path, bool write) {
    drop_idle();
    install_journal_vfs();
    int flags = (write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        int code = map_error(rc);
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        if (code == err::FileNotFound && path_exists(path)) code = err::AccessDenied;
        fail(code, msg);
        return code;
    }
    if (write && sqlite3_db_readonly(db_, "main") == 1) {
        // SQLite falls back to reading a file it may not write; the caller asked to write.
        sqlite3_close(db_);
        db_ = nullptr;
        fail(err::AccessDenied, "no write access");
        return err::AccessDenied;
    }
    sqlite3_extended_result_codes(db_, 1);
    // A name in double quotes is a name, never a string (a missing column is an error).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    set_busy(recover_seconds);
    sqlite3_create_collation_v2(db_, "RT_SEALED", SQLITE_UTF8, nullptr, former_sealed_collation, nullptr);
    exec("PRAGMA cache_size=-" + std::to_string(cache_kib));
    db_state_ = {path, identity_of(path), write, false, -1};
    if (quick_scan) set_quick_scan(true);
    return 0;
}

// Reading through a memory map spares a system call and a copy for every page a walk in key
// order visits (its rows lie all over the file). Writes still go through the journal as ever.
void NativeFile::set_quick_scan(bool on) {
    quick_scan = on;
    if (db_) exec(on ? "PRAGMA mmap_size=4294967296" : "PRAGMA mmap_size=0");
    db_state_.mapped = db_ && on;
}

void NativeFile::set_cache(int kib) {
    cache_kib = std::clamp(kib, 512, 1 << 20);
    if (db_ && tx_ != Tx::Stream) exec("PRAGMA cache_size=-" + std::to_string(cache_kib));
}

void NativeFile::find_offsets() {
    const auto& d = decl();
    if (offsets_.size() == d.fields->size() || !d.new_record) return;
    offsets_.clear();
    void* r = d.new_record();
    for (const auto& f : *d.fields)
        offsets_.push_back(static_cast<size_t>(static_cast<char*>(f.address(r)) - static_cast<char*>(r)));
    d.delete_record(r);
}

int NativeFile::projection(const std::vector<int>& fields) {
    for (size_t i = 0; i < projs_.size(); ++i)
        if (projs_[i] == fields) return static_cast<int>(i) + 1;
    const auto& d = decl();
    find_offsets();
    std::vector<bool> in(d.fields->size(), false), out(d.fields->size(), true);
    for (int i : fields) in[static_cast<size_t>(i)] = true, out[static_cast<size_t>(i)] = false;
    projs_.push_back(fields);
    deliveries_.push_back({fields_at(in), fields_at(out)});
    if (plans_.size() == projs_.size()) plans_.push_back(plan_of(fields));
    return static_cast<int>(projs_.size());
}

NativeFile::Fields NativeFile::fields_at(const std::vector<bool>& in) const {
    const auto& fields = *decl().fields;
    std::vector<size_t> order(fields.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets_[a] < offsets_[b]; });
    Fields out;
    bool run = false;  // the last field in the buffer's order was a number taken into the last run
    for (size_t i : order) {
        const FieldType t = fields[i].type;
        const size_t size = t == FieldType::Byte ? 1 : t == FieldType::Short ? 2 : t == FieldType::Long ? 4 : 8;
        if (!in[i]) {
            run = false;
        } else if (t == FieldType::String || t == FieldType::CString) {
            out.texts.push_back(offsets_[i]);
            run = false;
        } else if (run) {
            out.numbers.back().second = offsets_[i] + size - out.numbers.back().first;
        } else {
            out.numbers.emplace_back(offsets_[i], size);
            run = true;
        }
    }
    return out;
}

// The buffer ends up as a copy of the row, as copy_record would leave it: the fields left out
// of the projection are blank in the row, so they are blanked here (whatever the caller put
// there meanwhile), and only the fields read are copied.
void NativeFile::deliver(void* into, const void* row, int proj) const {
    if (proj <= 0 || offsets_.size() != decl().fields->size()) {
        decl().copy_record(into, row);
        return;
    }
    auto* to = static_cast<char*>(into);
    const auto* from = static_cast<const char*>(row);
    const Delivery& d = deliveries_[static_cast<size_t>(proj - 1)];
    for (size_t o : d.copied.texts) *reinterpret_cast<std::string*>(to + o) = *reinterpret_cast<const std::string*>(from + o);
    for (auto [o, n] : d.copied.numbers) std::memcpy(to + o, from + o, n);
    for (size_t o : d.blanked.texts) reinterpret_cast<std::string*>(to + o)->clear();
    for (auto [o, n] : d.blanked.numbers) std::memset(to + o, 0, n);
}

std::string NativeFile::select_sql(int proj) const {
    if (proj <= 0) return "SELECT rt_id,rt_ver," + columns_sql() + " FROM " + table();
    std::string cols;
    for (int i : projs_[static_cast<size_t>(proj - 1)]) cols += "," + q((*decl().fields)[static_cast<size_t>(i)].name);
    return "SELECT rt_id,rt_ver" + cols + " FROM " + table();
}

// A rollback journal beside the file: a save under way, or one whose process died.
static bool journal_left(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-journal").c_str(), &st) == 0 && st.st_size > 0;
}

// Super-journals left in a folder are removed when this process first opens a file there.
static void clean_folder_once(const std::string& folder) {
    static std::mutex m;
    static std::set<std::string> done;
    {
        std::lock_guard lock(m);
        if (!done.insert(folder).second) return;
    }
    remove_stale_super_journals(folder);
}

void NativeFile::do_open(int m) {
    // Worked out from the declaration once (a save opens its files every time).
    if (!keys_made_ || keys_.size() != decl().keys.size()) make_keys();
    keys_made_ = true;
    if (keys_.size() != decl().keys.size()) return fail(err::InvalidRecordDecl, "key component is not a field");
    // Fixed for as long as the file is open: a transaction attaches the very file this
    // instance reads, whatever the working folder has become meanwhile.
    std::error_code ec;
    path_ = resolve_path(file.name());
    if (auto abs = std::filesystem::absolute(path_, ec); !ec) path_ = abs.lexically_normal().string();
    clean_folder_once(std::filesystem::path(path_).parent_path().string());
    const bool reads_only = (m & 0x0f) == 0;
    bool write = !reads_only, creating = false;
    if (!path_exists(path_)) {
        if (!decl().create) return fail(err::FileNotFound);
        if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
        if (!make_parent_dirs(path_)) return fail(err::PathNotFound);
        write = creating = true;  // creating needs write access, even for a read-only open
    } else if (reads_only && journal_left(path_)) {
        // A save that a dead process left half made is rolled back by the first connection
        // that may write; one that only reads could not open the file at all. (Without the
        // right to write, it reads as before.)
        write = ::access(path_.c_str(), W_OK) == 0;
    }
    if (int code = share.acquire(path_, m)) return fail(code);
    const bool idle = take_idle(write);
    if (!idle && open_db(path_, write)) return share.release();
    mode = m;
    // The schema is checked again only when it changed since it last was (or never was).
    const int64_t version = schema_version();
    if (idle && version >= 0 && version == db_state_.schema && !(write && reads_only)) return;
    int code = ensure_schema(!reads_only || creating);
    if (code == err::InvalidDataFile && reads_only && !creating && decl().create && holds_no_table()) {
        // A file whose making was cut short (its maker died before its table was in): made now,
        // as a missing one would be, and then read.
        if (!write) {
            finalize_all();
            sqlite3_close(db_);
            db_ = nullptr;
            write = true;
            if (open_db(path_, true)) return share.release();
        }
        code = ensure_schema(true);
    }
    if (code) {
        std::string msg = refused(path_);
        if (msg.empty() || code != err::AccessDenied) msg = sqlite3_errmsg(db_);
        finalize_all();
        sqlite3_close(db_);
        db_ = nullptr;
        mode = -1;
        share.release();
        return fail(code, msg);
    }
    if (write && reads_only) {
        // Created or rolled back for a read-only open: continue read-only.
        finalize_all();
        sqlite3_close(db_);
        db_ = nullptr;
        if (open_db(path_, false)) {
            mode = -1;
            return share.release();
        }
    }
    db_state_.schema = schema_version();
}

int NativeFile::ensure_schema(bool write, bool locked) {
    std::string name = decl().label.empty() ? "data" : decl().label;
    auto scalar = [&](const std::string& sql, std::string* text, int64_t* num) -> int {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        if (sqlite3_bind_parameter_count(s) == 1) sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            if (text && sqlite3_column_text(s, 0)) *text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (num) *num = sqlite3_column_int64(s, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_NOTFOUND;
        }
        sqlite3_finalize(s);
        return rc;
    };
    const std::string tsql = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?";
    int64_t has = 0;
    if (int rc = scalar(tsql, nullptr, &has)) return map_error(rc);
    if (!has) {
        if (!write) return err::InvalidDataFile;
        if (!refused(path_).empty()) return err::AccessDenied;
        if (int rc = exec("BEGIN IMMEDIATE")) return map_error(rc);
        int rc = scalar(tsql, nullptr, &has);
        if (rc == SQLITE_OK && !has) {
            rc = exec(create_table_sql());
            for (size_t k = 0; rc == SQLITE_OK && k < keys_.size(); ++k) rc = exec(keys_[k].index_sql);
            if (rc == SQLITE_OK) rc = exec("PRAGMA user_version=" + std::to_string(decl().version));
        }
        if (rc == SQLITE_OK) rc = exec("COMMIT");
        if (rc != SQLITE_OK) {
            int code = map_error(rc);
            exec("ROLLBACK");
            return code;
        }
        return 0;
    }
    int64_t version = 0;
    scalar("PRAGMA user_version", nullptr, &version);
    // Columns present.
    std::vector<std::string> cols;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + q(name) + ")").c_str(), -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
    }
    std::vector<int> missing;
    for (size_t i = 0; i < decl().fields->size(); ++i) {
        bool found = std::any_of(cols.begin(), cols.end(), [&](const std::string& c) { return iequals(c, (*decl().fields)[i].name); });
        if (!found) missing.push_back(static_cast<int>(i));
    }
    // Keys as stored against the declaration.
    bool differ = false;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        size_t matched = 0;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string iname = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::string isql = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            bool ok = false;
            for (size_t k = 0; k < keys_.size(); ++k)
                if (decl().keys[k].label == iname && keys_[k].index_sql == isql) ok = true;
            if (ok) ++matched;
            else differ = true;
        }
        sqlite3_finalize(s);
        if (matched != keys_.size()) differ = true;
    }
    if (building_) differ = false;
    // Sealed columns of an earlier version carried a collation of ours; keys over them now
    // index hash columns.
    std::string table_sql;
    scalar("SELECT sql FROM sqlite_master WHERE type='table' AND name=?", &table_sql, nullptr);
    bool former = table_sql.find("RT_SEALED") != std::string::npos;
    std::vector<int> no_hash;
    for (size_t i = 0; i < decl().fields->size(); ++i) {
        if (!hashed_[i]) continue;
        std::string h = hash_column((*decl().fields)[i]);
        if (std::none_of(cols.begin(), cols.end(), [&](const std::string& c) { return iequals(c, h); }))
            no_hash.push_back(static_cast<int>(i));
    }
    if (version >= decl().version && missing.empty() && !differ && !former && no_hash.empty()) {
        if (locked) exec("COMMIT");
        return 0;
    }
    if (!write) {
        if (!missing.empty()) return err::InvalidRecordDecl;
        if (differ || !no_hash.empty()) return err::InvalidKeyFile;
        return 0;
    }
    if (!locked) {
        if (!refused(path_).empty()) return err::AccessDenied;
        // Another station may be upgrading the same file: look again under the write lock.
        if (int rc = exec("BEGIN IMMEDIATE")) return map_error(rc);
        return ensure_schema(write, true);
    }
    return upgrade(static_cast<int>(version), missing, differ, former, !no_hash.empty());
}

bool NativeFile::holds_no_table() const {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) != SQLITE_OK) return false;
    const bool none = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) == 0;
    sqlite3_finalize(s);
    return none;
}

std::vector<std::string> NativeFile::stored_columns() const {
    std::string name = decl().label.empty() ? "data" : decl().label;
    std::vector<std::string> cols;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + q(name) + ")").c_str(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    return cols;
}

bool NativeFile::has_column(const std::string& name) const {
    auto cols = stored_columns();
    return std::any_of(cols.begin(), cols.end(), [&](const std::string& c) { return iequals(c, name); });
}

// Builds the table again in the declared layout (columns no longer declared are kept as they
// are) and puts its records into it: a table of an earlier version whose column definitions
// cannot be changed in place. The old indexes go with the old table.
int NativeFile::rebuild_table() {
    std::vector<std::string> cols = stored_columns();
    const auto& fields = *decl().fields;
    auto declared = [&](const std::string& c) {
        if (iequals(c, "rt_id") || iequals(c, "rt_ver")) return true;
        for (size_t i = 0; i < fields.size(); ++i)
            if (iequals(c, fields[i].name) || (hashed_[i] && iequals(c, hash_column(fields[i])))) return true;
        return false;
    };
    std::string create = create_table_sql();
    create.pop_back();
    for (const auto& c : cols)
        if (!declared(c)) create += "," + q(c);
    create += ")";
    const std::string fresh = "rt_rebuilt";
    create.replace(create.find(table()), table().size(), q(fresh));
    std::string list;
    for (const auto& c : cols) list += (list.empty() ? "" : ",") + q(c);
    int rc = exec("DROP TABLE IF EXISTS " + q(fresh));
    if (rc == SQLITE_OK) rc = exec(create);
    if (rc == SQLITE_OK) rc = exec("INSERT INTO " + q(fresh) + "(" + list + ") SELECT " + list + " FROM " + table());
    if (rc == SQLITE_OK) rc = exec("DROP TABLE " + table());
    if (rc == SQLITE_OK) rc = exec("ALTER TABLE " + q(fresh) + " RENAME TO " + table());
    return rc;
}

// Fills the hash columns of the rows that have a sealed value but no hash yet. Values this
// station cannot open keep a blank hash until they are written again.
int NativeFile::fill_hashes() {
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!hashed_[i]) continue;
        std::string col = q(fields[i].name), h = q(hash_column(fields[i]));
        std::vector<std::pair<int64_t, std::string>> rows;
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, ("SELECT rt_id," + col + " FROM " + table() + " WHERE " + h + "='' AND " + col + "<>''").c_str(),
                                    -1, &s, nullptr);
        while (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            rows.emplace_back(sqlite3_column_int64(s, 0), std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, 1))));
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_prepare_v2(db_, ("UPDATE " + table() + " SET " + h + "=? WHERE rt_id=?").c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        for (auto& [id, stored] : rows) {
            std::optional<std::string> plain = has_codec() ? codec().open(stored) : std::optional<std::string>(stored);
            if (!plain || plain->empty()) continue;
            std::optional<std::string> hash = hash_of(*plain);
            if (!hash) continue;
            sqlite3_bind_text(s, 1, hash->data(), static_cast<int>(hash->size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, id);
            rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) break;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Runs inside the write transaction ensure_schema began; ends it.
int NativeFile::upgrade(int stored_version, const std::vector<int>& missing, bool indexes_differ, bool former,
                        bool add_hashes) {
    int rc = SQLITE_OK;
    const auto& fields = *decl().fields;
    for (int i : missing) {
        const auto& f = fields[static_cast<size_t>(i)];
        std::string col = q(f.name) + column_type(static_cast<size_t>(i));
        rc = exec("ALTER TABLE " + table() + " ADD COLUMN " + col);
        if (rc != SQLITE_OK) break;
        // A field that carries a former one's data.
        for (const auto& [now, former] : decl().renamed) {
            if (!iequals(now, f.name)) continue;
            std::string old = former;
            if (auto c = old.find(':'); c != std::string::npos) old = old.substr(c + 1);
            if (has_column(old)) rc = exec("UPDATE " + table() + " SET " + q(f.name) + "=" + q(old));
        }
        if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK && former) {
        rc = rebuild_table();
        indexes_differ = true;
    } else if (rc == SQLITE_OK && add_hashes) {
        for (size_t i = 0; rc == SQLITE_OK && i < fields.size(); ++i) {
            if (!hashed_[i]) continue;
            if (!has_column(hash_column(fields[i]))) rc = exec("ALTER TABLE " + table() + " ADD COLUMN " + q(hash_column(fields[i])) + " TEXT NOT NULL DEFAULT ''");
        }
    }
    if (rc == SQLITE_OK && (former || add_hashes)) rc = fill_hashes();
    if (rc == SQLITE_OK && stored_version < decl().version && upgrade_hook()) {
        bool ok = upgrade_hook()(file, stored_version);
        finalize_all();
        if (!ok) {
            exec("ROLLBACK");
            return err::InvalidRecordDecl;
        }
    }
    if (rc == SQLITE_OK && indexes_differ) rc = rebuild_keys();
    if (rc == SQLITE_OK && stored_version < decl().version)
        rc = exec("PRAGMA user_version=" + std::to_string(decl().version));
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        int code = map_error(rc);
        exec("ROLLBACK");
        return code;
    }
    return keys_ok_ ? 0 : err::InvalidKeyFile;
}

// Replaces the file's indexes with the declared keys. When one cannot be built (records that a
// key now declared unique holds twice) the old indexes stay, the keys are marked invalid and
// BUILD names the key.
int NativeFile::rebuild_keys() {
    int rc = exec("SAVEPOINT rt_keys");
    if (rc != SQLITE_OK) return rc;
    std::vector<std::string> drop;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=?", -1, &s, nullptr);
    std::string name = decl().label.empty() ? "data" : decl().label;
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while (s && sqlite3_step(s) == SQLITE_ROW) drop.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (size_t i = 0; rc == SQLITE_OK && i < drop.size(); ++i) rc = exec("DROP INDEX " + q(drop[i]));
    for (size_t k = 0; rc == SQLITE_OK && k < keys_.size(); ++k) {
        rc = exec(keys_[k].index_sql);
        if (rc != SQLITE_OK) dup_key = decl().keys[k].label;
    }
    if (rc == SQLITE_OK) {
        keys_ok_ = true;
        return exec("RELEASE rt_keys");
    }
    if ((rc & 0xff) != SQLITE_CONSTRAINT) return rc;
    keys_ok_ = false;
    exec("ROLLBACK TO rt_keys");
    return exec("RELEASE rt_keys");
}

void NativeFile::do_create() {
    drop_idle();
    make_keys();
    if (keys_.size() != decl().keys.size()) return fail(err::InvalidRecordDecl, "key component is not a field");
    path_ = resolve_path(file.name());
    if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
    if (!make_parent_dirs(path_)) return fail(err::PathNotFound);
    ShareLock excl;
    if (int code = excl.acquire(path_, mode::ReadWrite | mode::DenyAll)) return fail(code);
    for (const char* ext : {"", "-journal"}) ::unlink((path_ + ext).c_str());
    if (open_db(path_, true)) return;
    int code = ensure_schema(true);
    std::string msg = code ? sqlite3_errmsg(db_) : "";
    finalize_all();
    sqlite3_close(db_);
    db_ = nullptr;
    if (code) fail(code, msg);
}

void NativeFile::do_close() {
    // A transaction this file is part of was ended before (file.cpp rolls it back).
    if (tx_ == Tx::Stream) {
        exec("COMMIT");
        exec("PRAGMA cache_size=-4096");
    }
    tx_ = Tx::None;
    // Statements of the thread's transaction connection stay for its next transaction.
    for (auto& [id, st] : tx_stmts_) sqlite3_reset(st.s);
    tx_db_ = nullptr;
    schema_.clear();
    // The connection stays, idle, unless something is left open in it; no statement of it
    // holds a read lock meanwhile.
    for (auto& [id, st] : stmts_) sqlite3_reset(st.s);
    if (db_ && !sqlite3_get_autocommit(db_)) {
        finalize_all();
        sqlite3_close(db_);
        db_ = nullptr;
        db_state_ = {};
    }
    share.release();
    mode = -1;
    cur_.start(-1, Cursor::None);
    for (Cursor* c : cursors) c->start(c->key, Cursor::None);
    last_id_ = last_ver_ = 0;
    last_partial_ = false;
}

void NativeFile::bind_val(sqlite3_stmt* s, int idx, const Val& v) const {
    if (auto i = std::get_if<int64_t>(&v)) sqlite3_bind_int64(s, idx, *i);
    else if (auto d = std::get_if<double>(&v)) sqlite3_bind_double(s, idx, *d);
    else {
        const auto& t = std::get<std::string>(v);
        sqlite3_bind_text(s, idx, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
}

void NativeFile::bind_field(sqlite3_stmt* s, int idx, const FieldDecl& f, const void* record) const {
    size_t i = static_cast<size_t>(&f - decl().fields->data());
    if (protected_[i]) {
        // Sealed by seal_fields() before the write; a value kept as stored binds NULL.
        const auto& v = sealed_[static_cast<size_t>(prot_ordinal(i))];
        if (v.keep) sqlite3_bind_null(s, idx);
        else sqlite3_bind_text(s, idx, v.stored.data(), static_cast<int>(v.stored.size()), SQLITE_STATIC);
        return;
    }
    void* p = f.address(const_cast<void*>(record));
    switch (f.type) {
    case FieldType::Byte: sqlite3_bind_int(s, idx, *static_cast<uint8_t*>(p)); break;
    case FieldType::Short: sqlite3_bind_int(s, idx, *static_cast<int16_t*>(p)); break;
    case FieldType::Long: sqlite3_bind_int(s, idx, *static_cast<int32_t*>(p)); break;
    case FieldType::Real: sqlite3_bind_double(s, idx, *static_cast<double*>(p)); break;
    default: {
        // The buffer was normalised before the write: clipped and within its width.
        const auto& t = *static_cast<std::string*>(p);
        sqlite3_bind_text(s, idx, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
    }
}

void NativeFile::read_field(sqlite3_stmt* s, int col, size_t i, void* record, uint64_t& unopened) const {
    const auto& f = (*decl().fields)[i];
    if (!protected_[i] && is_text(f.type)) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        set_field_text(f, record, std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, col))));
        return;
    }
    int type = sqlite3_column_type(s, col);
    if (protected_[i] || type == SQLITE_TEXT) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        std::string_view text(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, col)));
        if (protected_[i] && has_codec() && !text.empty()) {
            // A value this station cannot open reads blank and is kept as stored by PUT.
            std::optional<std::string> plain = codec().open(text);
            if (!plain) {
                int o = prot_ordinal(i);
                if (o >= 0) unopened |= uint64_t{1} << o;
            }
            set_field_text(f, record, plain ? *plain : std::string());
        } else {
            set_field_text(f, record, text);
        }
    } else if (type == SQLITE_INTEGER) {
        set_field_int(f, record, sqlite3_column_int64(s, col));
    } else if (type == SQLITE_FLOAT) {
        set_field_real(f, record, sqlite3_column_double(s, col));
    } else {
        set_field_int(f, record, 0);
    }
}

uint64_t NativeFile::read_row(sqlite3_stmt* s, void* record, int proj) const {
    uint64_t unopened = 0;
    if (static_cast<size_t>(proj) >= plans_.size()) {
        // No plan (a declaration without record buffers of its own): field by field.
        if (proj > 0) {
            const auto& fields = projs_[static_cast<size_t>(proj - 1)];
            for (size_t c = 0; c < fields.size(); ++c)
                read_field(s, static_cast<int>(c) + 2, static_cast<size_t>(fields[c]), record, unopened);
            return unopened;
        }
        size_t n = decl().fields->size();
        for (size_t i = 0; i < n; ++i) read_field(s, static_cast<int>(i) + 2, i, record, unopened);
        return unopened;
    }
    char* base = static_cast<char*>(record);
    int col = 2;
    // Each column's value taken once and read through it: the column calls take the
    // connection's lock and check for allocation failures every time, and a connection of the
    // engine is only ever used by the thread that owns it.
    for (const auto& c : plans_[static_cast<size_t>(proj)]) {
        char* p = base + c.offset;
        if (c.kind == ColumnPlan::Text) {
            // As set_field_text: trailing blanks dropped; a value wider than the field is cut there.
            sqlite3_value* v = sqlite3_column_value(s, col);
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
            if (t && n <= c.width) {
                while (n > 0 && t[n - 1] == ' ') --n;
                reinterpret_cast<std::string*>(p)->assign(t, n);
                ++col;
                continue;
            }
        } else if (c.kind == ColumnPlan::Number) {
            // A number stored as its field's kind, as set_field_int/set_field_real put it.
            sqlite3_value* value = sqlite3_column_value(s, col);
            const int type = sqlite3_value_type(value);
            if (type == SQLITE_FLOAT && c.type == FieldType::Real) {
                *reinterpret_cast<double*>(p) = sqlite3_value_double(value);
                ++col;
                continue;
            }
            if (type == SQLITE_INTEGER) {
                const int64_t v = sqlite3_value_int64(value);
                ++col;
                switch (c.type) {
                case FieldType::Byte: *reinterpret_cast<uint8_t*>(p) = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); break;
                case FieldType::Short: *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); break;
                case FieldType::Long: *reinterpret_cast<int32_t*>(p) = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); break;
                default: *reinterpret_cast<double*>(p) = static_cast<double>(v); break;
                }
                continue;
            }
        }
        read_field(s, col++, static_cast<size_t>(c.field), record, unopened);
    }
    return unopened;
}

std::vector<NativeFile::ColumnPlan> NativeFile::plan_of(const std::vector<int>& fields) const {
    std::vector<ColumnPlan> plan;
    for (int i : fields) {
        const auto& f = (*decl().fields)[static_cast<size_t>(i)];
        ColumnPlan c{ColumnPlan::Other, f.type, i, offsets_[static_cast<size_t>(i)], text_width(f)};
        if (!protected_[static_cast<size_t>(i)]) c.kind = is_text(f.type) ? ColumnPlan::Text : ColumnPlan::Number;
        plan.push_back(c);
    }
    return plan;
}

void NativeFile::make_plans() {
    plans_.clear();
    if (offsets_.size() != decl().fields->size()) return;
    std::vector<int> all(decl().fields->size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    plans_.push_back(plan_of(all));
    for (const auto& p : projs_) plans_.push_back(plan_of(p));
}

bool NativeFile::unopened(std::string_view field) const {
    const int i = field_index(decl(), field);
    const int o = i < 0 ? -1 : prot_ordinal(static_cast<size_t>(i));
    return o >= 0 && (last_unopened_ >> o & 1);
}

int NativeFile::prot_ordinal(size_t field) const {
    for (size_t o = 0; o < prot_.size(); ++o)
        if (prot_[o] == static_cast<int>(field)) return static_cast<int>(o);
    return -1;
}

std::string NativeFile::plain_of(const FieldDecl& f, const void* record) const {
    std::string plain = number_text(f, record);
    if (!is_text(f.type) && parse_number(plain) == 0) plain.clear();
    return plain;
}

std::optional<std::string> NativeFile::hash_of(std::string_view plain) const {
    if (plain.empty()) return std::string();
    if (!has_codec()) return fold_ascii(plain);  // nothing is sealed without a codec
    if (!codec().index) return std::nullopt;
    return codec().index(plain);
}

// Seals the buffer's protected values for a write. A blank value whose stored one could not be
// opened when the record was read is kept as stored (put); a value that cannot be sealed fails
// the write, so nothing is stored in the clear and nothing is silently dropped.
bool NativeFile::seal_fields(bool put) {
    const auto& fields = *decl().fields;
    sealed_.resize(prot_.size());
    for (size_t o = 0; o < prot_.size(); ++o) {
        size_t i = static_cast<size_t>(prot_[o]);
        auto& v = sealed_[o];
        v = Sealed{};
        std::string plain = plain_of(fields[i], file.record());
        if (plain.empty()) {
            v.keep = put && (last_unopened_ >> o & 1);
            continue;
        }
        std::optional<std::string> stored = has_codec() ? codec().seal(plain) : std::optional<std::string>(plain);
        std::optional<std::string> hash = hashed_[i] ? hash_of(plain) : std::optional<std::string>(std::string());
        if (!stored || !hash) {
            fail(err::AccessDenied, "no key to seal payment details");
            return false;
        }
        v.stored = std::move(*stored);
        v.hash = std::move(*hash);
    }
    return true;
}

// Binds the hash columns after the fields, from `idx` on.
int NativeFile::bind_hashes(sqlite3_stmt* s, int idx) const {
    for (size_t o = 0; o < prot_.size(); ++o) {
        if (!hashed_[static_cast<size_t>(prot_[o])]) continue;
        const auto& v = sealed_[o];
        if (v.keep) sqlite3_bind_null(s, idx++);
        else sqlite3_bind_text(s, idx++, v.hash.data(), static_cast<int>(v.hash.size()), SQLITE_STATIC);
    }
    return idx;
}

void NativeFile::key_values(int k, const void* record, std::vector<Val>& out) const {
    const auto& terms = keys_[static_cast<size_t>(k)].terms;
    out.resize(terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
        const auto& f = (*decl().fields)[static_cast<size_t>(terms[i].field)];
        if (protected_[static_cast<size_t>(terms[i].field)]) {
            // No key here: no hash either, and a blank one finds nothing sealed.
            out[i] = hash_of(plain_of(f, record)).value_or(std::string());
            continue;
        }
        if (is_text(f.type) && std::holds_alternative<std::string>(out[i])) {
            // Reuses the string's storage: this runs for every look-up.
            auto& s = std::get<std::string>(out[i]);
            const auto& v = *static_cast<const std::string*>(f.address(const_cast<void*>(record)));
            if (v.size() <= text_width(f) && (v.empty() || v.back() != ' ')) {
                s.assign(v);
                continue;
            }
        }
        out[i] = field_value(f, record);
    }
}

void NativeFile::stored_hashes(int k, int64_t id, uint64_t unopened, std::vector<Val>& out) const {
    const auto& terms = keys_[static_cast<size_t>(k)].terms;
    for (size_t i = 0; i < terms.size() && i < out.size(); ++i) {
        const int fi = terms[i].field;
        if (fi < 0 || !protected_[static_cast<size_t>(fi)]) continue;
        const auto& f = (*decl().fields)[static_cast<size_t>(fi)];
        const int o = prot_ordinal(static_cast<size_t>(fi));
        const bool unopened_here = o >= 0 && (unopened >> o & 1);
        if (!unopened_here && hash_of("x")) continue;  // the buffer's value gives the hash
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + q(hash_column(f)) + " FROM " + table() + " WHERE rt_id=?";
        if (sqlite3_prepare_v2(conn(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out[i] = std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
    }
}

bool NativeFile::all_blank(int k, const void* record) const {
    for (const auto& t : keys_[static_cast<size_t>(k)].terms)
        if (!is_blank(field_value((*decl().fields)[static_cast<size_t>(t.field)], record))) return false;
    return true;
}

// ---- Reading ----

void NativeFile::get_key(int k) {
    const auto& ki = keys_[static_cast<size_t>(k)];
    if (!ki.opt.empty() && all_blank(k, file.record())) return fail(err::RecordNotFound);
    Stmt& st = cached(kGetKey | static_cast<uint64_t>(k), [&](std::vector<int>&) {
        std::string w, o;
        for (const auto& t : ki.terms) {
            w += (w.empty() ? "" : " AND ") + t.expr + "=?";
            o += t.expr + (t.desc ? " DESC," : ",");
        }
        if (!ki.opt.empty()) w += " AND " + ki.opt;
        std::string sql = select_sql(0) + " WHERE " + w;
        // Equal values of a DUP key: the first in the key's order.
        return decl().keys[static_cast<size_t>(k)].dup ? sql + " ORDER BY " + o + "rt_id LIMIT 1" : sql;
    });
    key_values(k, file.record(), scratch_);
    for (size_t i = 0; i < scratch_.size(); ++i) bind_val(st.s, static_cast<int>(i) + 1, scratch_[i]);
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        last_id_ = sqlite3_column_int64(st.s, 0);
        last_ver_ = sqlite3_column_int64(st.s, 1);
        last_unopened_ = read_row(st.s, file.record());
        last_partial_ = false;
        sqlite3_reset(st.s);
        return;
    }
    sqlite3_reset(st.s);
    if (rc == SQLITE_DONE) fail(err::RecordNotFound);
    else fail_sql(rc);
}

void NativeFile::get_pos(Position pos) {
    Stmt& st = cached(kById, [&](std::vector<int>&) {
        return select_sql(0) + " WHERE rt_id=?";
    });
    sqlite3_bind_int64(st.s, 1, pos);
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        last_id_ = sqlite3_column_int64(st.s, 0);
        last_ver_ = sqlite3_column_int64(st.s, 1);
        last_unopened_ = read_row(st.s, file.record());
        last_partial_ = false;
    }
    sqlite3_reset(st.s);
    if (rc == SQLITE_DONE) fail(err::RecordNotFound);
    else if (rc != SQLITE_ROW) fail_sql(rc);
}

void NativeFile::set_file() { cur_.start(-1, Cursor::Start); }

void NativeFile::set_key(int k, bool from_values) {
    cur_.start(k, from_values ? Cursor::Value : Cursor::Start);
    if (from_values) key_values(k, file.record(), cur_.vals);
}

bool NativeFile::row_key(int k, Position pos, std::vector<Val>& out) {
    Stmt& st = cached(kById, [&](std::vector<int>&) {
        return select_sql(0) + " WHERE rt_id=?";
    });
    sqlite3_bind_int64(st.s, 1, pos);
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st.s);
        if (rc == SQLITE_DONE) fail(err::RecordNotFound);
        else fail_sql(rc);
        return false;
    }
    void* tmp = decl().new_record();
    read_row(st.s, tmp);
    sqlite3_reset(st.s);
    if (k >= 0) key_values(k, tmp, out);
    decl().delete_record(tmp);
    return true;
}

void NativeFile::reset_key(int k, Position pos) {
    std::vector<Val> vals;
    if (!row_key(k, pos, vals)) return;
    cur_.start(k, Cursor::RowIncl);
    cur_.vals = std::move(vals);
    cur_.id = pos;
}

void NativeFile::reset_file(Position pos) {
    cur_.start(-1, Cursor::RowIncl);
    cur_.id = pos;
}

void NativeFile::next(bool forward) { step(cur_, forward, file.record()); }

std::string NativeFile::page_sql(const Cursor& c, bool forward, Cursor::Anchor a, std::vector<int>& slots,
                                 Split split) const {
    std::vector<Term> terms;
    std::string opt;
    if (c.key >= 0) {
        terms = keys_[static_cast<size_t>(c.key)].terms;
        opt = keys_[static_cast<size_t>(c.key)].opt;
    }
    std::vector<std::string> where;
    if (!opt.empty()) where.push_back(opt);
    if (c.range_kind == 1) {
        for (int i = 0; i < c.range_n; ++i) {
            where.push_back(terms[static_cast<size_t>(i)].expr + "=?");
            slots.push_back(kSlotLo + i);
        }
    } else if (c.range_kind == 2) {
        std::vector<Term> part(terms.begin(), terms.begin() + c.range_n);
        // From an anchor the index must seek to the anchor, not to the range's low end (and read
        // every row in between): then the bounds only check the rows, through an expression
        // the index cannot use.
        const bool anchored = a == Cursor::Value || a == Cursor::Row || a == Cursor::RowIncl;
        auto bound = [&](bool low, int base) {
            std::string cmp = compare_sql(part, low, true, base, slots);
            return anchored ? "(CASE WHEN " + cmp + " THEN 1 ELSE 0 END) = 1" : cmp;
        };
        where.push_back(bound(true, kSlotLo));
        where.push_back(bound(false, kSlotHi));
    }
    std::vector<Term> with_id = terms;
    with_id.push_back({"rt_id", false, -1});
    if (split == Split::Group) {
        // Equal key, then the record id: the index seeks straight to the anchor.
        std::string w;
        for (size_t i = 0; i < terms.size(); ++i) {
            w += terms[i].expr + "=? AND ";
            slots.push_back(static_cast<int>(i));
        }
        const bool incl = a == Cursor::RowIncl && forward;
        w += std::string("rt_id") + (forward ? (incl ? ">=?" : ">?") : "<?");
        slots.push_back(kSlotId);
        where.push_back(w);
    } else if (split == Split::After) where.push_back(compare_sql(terms, forward, false, 0, slots));
    else if (a == Cursor::Value) where.push_back(compare_sql(terms, forward, true, 0, slots));
    else if (a == Cursor::Row) where.push_back(compare_sql(with_id, forward, false, 0, slots));
    else if (a == Cursor::RowIncl) where.push_back(compare_sql(with_id, forward, forward, 0, slots));
    std::string sql = select_sql(c.proj);
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];
    sql += " ORDER BY ";
    for (size_t i = 0; i < with_id.size(); ++i)
        sql += (i ? "," : "") + with_id[i].expr + ((with_id[i].desc == forward) ? " DESC" : "");
    slots.push_back(kSlotLimit);
    return sql + " LIMIT ?";
}

bool NativeFile::run_page(Cursor& c, bool forward, Cursor::Anchor a, Split split, size_t& n) {
    uint64_t id = kPage | (static_cast<uint64_t>(c.key + 1) << 8) | (forward ? 1u : 0u) | (static_cast<uint64_t>(a) << 1) |
                  (static_cast<uint64_t>(split) << 4) | (static_cast<uint64_t>(c.range_kind) << 16) |
                  (static_cast<uint64_t>(c.range_n) << 20) | (static_cast<uint64_t>(c.proj) << 40);
    Stmt& st = cached(id, [&](std::vector<int>& slots) { return page_sql(c, forward, a, slots, split); });
    if (!st.s) {
        fail(err::FileSystemError, sqlite3_errmsg(conn()));
        return false;
    }
    const int limit = c.page - static_cast<int>(n);
    for (size_t i = 0; i < st.slots.size(); ++i) {
        int slot = st.slots[i], idx = static_cast<int>(i) + 1;
        if (slot == kSlotLimit) sqlite3_bind_int(st.s, idx, limit);
        else if (slot == kSlotId) sqlite3_bind_int64(st.s, idx, c.id);
        else if (slot >= kSlotHi) bind_val(st.s, idx, c.hi[static_cast<size_t>(slot - kSlotHi)]);
        else if (slot >= kSlotLo) bind_val(st.s, idx, c.lo[static_cast<size_t>(slot - kSlotLo)]);
        else bind_val(st.s, idx, c.vals[static_cast<size_t>(slot)]);
    }
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (n == c.rows.size()) {
            c.rows.push_back(decl().new_record());
            c.ids.push_back(0);
            c.vers.push_back(0);
            c.unopened.push_back(0);
        }
        c.ids[n] = sqlite3_column_int64(st.s, 0);
        c.vers[n] = sqlite3_column_int64(st.s, 1);
        c.unopened[n] = read_row(st.s, c.rows[n], c.proj);
        ++n;
    }
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) {
        fail_sql(rc);
        return false;
    }
    return true;
}

bool NativeFile::fetch(Cursor& c, bool forward) {
    Cursor::Anchor a = c.anchor;
    if (a == Cursor::None || (a == Cursor::Begin && !forward) || (a == Cursor::End && forward)) {
        fail(err::RecordNotAvailable);
        return false;
    }
    if (a == Cursor::Begin || a == Cursor::End) a = Cursor::Start;
    if (c.key < 0 && a == Cursor::Value) a = Cursor::Start;
    size_t n = 0;
    // Needless when the read-ahead showed the anchor first of its key value: then the plain
    // comparison reads no record before it.
    const bool split = c.key >= 0 && (a == Cursor::Row || a == Cursor::RowIncl) &&
                       decl().keys[static_cast<size_t>(c.key)].dup && (forward == c.fwd ? c.run_ahead : c.run_back);
    if (split) {
        // A long run of equal keys (a flag, a status) is paged by record id, not read from its start.
        if (!run_page(c, forward, a, Split::Group, n)) return false;
        if (n < static_cast<size_t>(c.page) && !run_page(c, forward, a, Split::After, n)) return false;
    } else if (!run_page(c, forward, a, Split::None, n)) {
        return false;
    }
    c.page = std::min(c.page * 2, quick_scan ? 4096 : 512);
    c.count = n;
    c.at = 0;
    c.fwd = forward;
    if (n == 0) {
        c.anchor = forward ? Cursor::End : Cursor::Begin;
        fail(err::RecordNotAvailable);
        return false;
    }
    return true;
}

bool NativeFile::step(Cursor& c, bool forward, void* into) {
    if (c.at >= c.count || c.fwd != forward) {
        c.materialize(*this);
        if (!fetch(c, forward)) return false;
    }
    deliver(into, c.rows[c.at], c.proj);
    last_id_ = c.ids[c.at];
    last_ver_ = c.vers[c.at];
    last_unopened_ = c.unopened[c.at];
    last_partial_ = c.proj != 0;
    c.last = c.at++;
    c.anchor = Cursor::CacheRow;
    return true;
}

int64_t NativeFile::records() {
    Stmt& st = cached(kCount, [&](std::vector<int>&) { return "SELECT count(*) FROM " + table(); });
    int rc = sqlite3_step(st.s);
    int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
    sqlite3_reset(st.s);
    if (rc != SQLITE_ROW) fail_sql(rc);
    return n;
}

int64_t NativeFile::records_key(int k) {
    const auto& ki = keys_[static_cast<size_t>(k)];
    Stmt& st = cached(kCountKey | static_cast<uint64_t>(k), [&](std::vector<int>&) {
        return "SELECT count(*) FROM " + table() + (ki.opt.empty() ? "" : " WHERE " + ki.opt);
    });
    int rc = sqlite3_step(st.s);
    int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
    sqlite3_reset(st.s);
    if (rc != SQLITE_ROW) fail_sql(rc);
    return n;
}

int64_t NativeFile::count_range(const Cursor& c) {
    std::vector<int> slots;
    std::string sql = page_sql(c, true, Cursor::Start, slots);
    // Same conditions as a page, counted.
    sql = "SELECT count(*) FROM (" + sql + ")";
    sqlite3_stmt* s = prepare(sql);
    if (!s) {
        fail(err::FileSystemError, sqlite3_errmsg(conn()));
        return 0;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        int slot = slots[i], idx = static_cast<int>(i) + 1;
        if (slot == kSlotLimit) sqlite3_bind_int(s, idx, -1);
        else if (slot >= kSlotHi) bind_val(s, idx, c.hi[static_cast<size_t>(slot - kSlotHi)]);
        else if (slot >= kSlotLo) bind_val(s, idx, c.lo[static_cast<size_t>(slot - kSlotLo)]);
    }
    int rc = sqlite3_step(s);
    int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    if (rc != SQLITE_ROW) fail_sql(rc);
    sqlite3_finalize(s);
    return n;
}

// ---- Writing ----

bool NativeFile::check_write() {
    int code = 0;
    if ((mode & 0x0f) == 0) code = err::AccessDenied;
    else if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why), false;
    else if (tx_ == Tx::None && !share.locked()) code = share.wait_unlocked(recover_seconds);
    if (code) fail(code);
    return !code;
}

// A walk that writes as it goes drops its read-ahead at every write: it starts small again so
// each step does not re-read a long page. A walk that only reads keeps growing its pages.
void NativeFile::invalidate_cursors() {
    cur_.materialize(*this);
    cur_.page = 2;
    for (Cursor* c : cursors) {
        c->materialize(*this);
        c->page = 2;
    }
}

// Whether another record than the one last read holds the buffer's value of key k.
bool NativeFile::key_taken(size_t k) {
    const auto& ki = keys_[k];
    if (!ki.opt.empty() && all_blank(static_cast<int>(k), file.record())) return false;
    Stmt& st = cached(kDup | k, [&](std::vector<int>&) {
        std::string w;
        for (const auto& t : ki.terms) w += t.expr + "=? AND ";
        if (!ki.opt.empty()) w += ki.opt + " AND ";
        return "SELECT rt_id FROM " + table() + " WHERE " + w + "rt_id<>? LIMIT 1";
    });
    key_values(static_cast<int>(k), file.record(), scratch_);
    for (size_t i = 0; i < scratch_.size(); ++i) bind_val(st.s, static_cast<int>(i) + 1, scratch_[i]);
    sqlite3_bind_int64(st.s, static_cast<int>(scratch_.size()) + 1, last_id_);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    return rc == SQLITE_ROW;
}

bool NativeFile::duplicate(int k) {
    if (k >= 0) return key_taken(static_cast<size_t>(k));
    dup_key.clear();
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (!decl().keys[i].dup && key_taken(i)) {
            dup_key = decl().keys[i].label;
            return true;
        }
    }
    return false;
}

void NativeFile::add() {
    if (!check_write()) return;
    normalize(decl(), file.record());
    if (!seal_fields(false)) return;
    Stmt& st = cached(kInsert, [&](std::vector<int>&) {
        std::string cols = columns_sql(), marks;
        for (size_t i = 0; i < decl().fields->size(); ++i) marks += i ? ",?" : "?";
        for (size_t i = 0; i < decl().fields->size(); ++i) {
            if (!hashed_[i]) continue;
            cols += "," + q(hash_column((*decl().fields)[i]));
            marks += ",?";
        }
        return "INSERT INTO " + table() + "(" + cols + ") VALUES(" + marks + ")";
    });
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) bind_field(st.s, static_cast<int>(i) + 1, fields[i], file.record());
    bind_hashes(st.s, static_cast<int>(fields.size()) + 1);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) {
        if (map_error(rc) == err::DuplicateKey) {
            int64_t keep = last_id_;
            last_id_ = 0;
            duplicate(-1);
            last_id_ = keep;
        }
        return fail_sql(rc);
    }
    last_id_ = sqlite3_last_insert_rowid(conn());
    last_ver_ = 1;
    last_unopened_ = 0;
    last_partial_ = false;
    invalidate_cursors();
}

void NativeFile::put() {
    if (!check_write()) return;
    if (last_id_ == 0) return fail(err::RecordNotAvailable);
    if (last_partial_) return fail(err::RecordNotAvailable, "the record was read in part: read it whole before writing it");
    normalize(decl(), file.record());
    if (!seal_fields(true)) return;
    Stmt& st = cached(kUpdate, [&](std::vector<int>&) {
        std::string set;
        const auto& fields = *decl().fields;
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string c = q(fields[i].name);
            set += protected_[i] ? c + "=coalesce(?," + c + ")," : c + "=?,";
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!hashed_[i]) continue;
            std::string c = q(hash_column(fields[i]));
            set += c + "=coalesce(?," + c + "),";
        }
        return "UPDATE " + table() + " SET " + set + "rt_ver=rt_ver+1 WHERE rt_id=? AND rt_ver=?";
    });
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) bind_field(st.s, static_cast<int>(i) + 1, fields[i], file.record());
    int n = bind_hashes(st.s, static_cast<int>(fields.size()) + 1) - 1;
    sqlite3_bind_int64(st.s, n + 1, last_id_);
    sqlite3_bind_int64(st.s, n + 2, last_ver_);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) {
        if (map_error(rc) == err::DuplicateKey) duplicate(-1);
        return fail_sql(rc);
    }
    if (sqlite3_changes(conn()) == 0) {
        Stmt& ex = cached(kExists, [&](std::vector<int>&) { return "SELECT 1 FROM " + table() + " WHERE rt_id=?"; });
        sqlite3_bind_int64(ex.s, 1, last_id_);
        rc = sqlite3_step(ex.s);
        sqlite3_reset(ex.s);
        return fail(rc == SQLITE_ROW ? err::RecordChanged : err::RecordNotFound);
    }
    if (tx_ == Tx::Logout &&
        std::none_of(tx_versions_.begin(), tx_versions_.end(), [&](auto& v) { return v.first == last_id_; }))
        tx_versions_.emplace_back(last_id_, last_ver_);
    ++last_ver_;
    invalidate_cursors();
}

void NativeFile::del() {
    if (!check_write()) return;
    if (last_id_ == 0) return fail(err::RecordNotAvailable);
    if (last_partial_) return fail(err::RecordNotAvailable, "the record was read in part: read it whole before deleting it");
    Stmt& st = cached(kDelete, [&](std::vector<int>&) { return "DELETE FROM " + table() + " WHERE rt_id=?"; });
    sqlite3_bind_int64(st.s, 1, last_id_);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) return fail_sql(rc);
    if (sqlite3_changes(conn()) == 0) return fail(err::RecordNotFound);
    invalidate_cursors();
    last_id_ = last_ver_ = 0;
}

void NativeFile::empty() {
    if (!check_write()) return;
    if (share.others_open()) return fail(err::AccessDenied, "the file is open elsewhere");
    if (int rc = exec("DELETE FROM " + table())) return fail_sql(rc);
    cur_.start(cur_.key, Cursor::None);
    for (Cursor* c : cursors) c->start(c->key, Cursor::None);
    last_id_ = last_ver_ = 0;
}

void NativeFile::stream() {
    if (tx_ != Tx::None) return;
    if (!check_write()) return;
    if (int rc = exec("BEGIN IMMEDIATE")) return fail_sql(rc);
    exec("PRAGMA cache_size=-65536");
    tx_ = Tx::Stream;
}

void NativeFile::flush() {
    if (tx_ != Tx::Stream) return;
    if (int rc = exec("COMMIT")) return fail_sql(rc);  // still streaming: FLUSH may be retried
    exec("PRAGMA cache_size=-" + std::to_string(cache_kib));
    tx_ = Tx::None;
}

int NativeFile::tx_prepare(int seconds) {
    if (!refused(path_).empty()) return err::AccessDenied;  // the caller tells why
    if (tx_ == Tx::Stream) {
        flush();
        if (tx_ == Tx::Stream) return ERRORCODE() ? ERRORCODE() : err::FileLocked;
    }
    if (tx_ != Tx::None) return err::TransactionActive;
    if (!share.locked()) return share.wait_unlocked(seconds);
    return 0;
}

void NativeFile::drop_tx_stmts() {
    for (auto& [id, st] : tx_stmts_) sqlite3_finalize(st.s);
    tx_stmts_.clear();
    tx_stmts_db_ = nullptr;
    tx_stmts_schema_.clear();
}

void NativeFile::tx_enter(sqlite3* conn, std::string schema) {
    // Statements of an earlier transaction serve again on the same connection and schema. (A
    // connection closed while they live stays allocated until they are finalized, so a new
    // one never has its address.)
    if (conn != tx_stmts_db_ || schema != tx_stmts_schema_) {
        drop_tx_stmts();
        tx_stmts_db_ = conn;
        tx_stmts_schema_ = schema;
    }
    tx_db_ = conn;
    schema_ = std::move(schema);
    tx_ = Tx::Logout;
    tx_versions_.clear();
}

void NativeFile::tx_leave(bool committed) {
    for (auto& [id, st] : tx_stmts_) sqlite3_reset(st.s);
    tx_db_ = nullptr;
    schema_.clear();
    tx_ = Tx::None;
    if (!committed) {
        for (auto& [id, ver] : tx_versions_)
            if (id == last_id_) last_ver_ = ver;
        invalidate_cursors();
    }
    tx_versions_.clear();
}

// ---- Transactions over several files ----

namespace {
// The thread's last transaction connections, kept while no transaction runs: the next
// transaction over the same files takes one up without opening and attaching them again (each
// attach reads that file's schema). A save may take turns with a transaction of other files
// (a number reserved), so a few are kept, the least recently used going first.
struct KeptTxConnection {
    sqlite3* db = nullptr;
    std::vector<std::string> paths;
    std::vector<FileIdentity> ids;
    std::vector<int> caches;
};
// Set once the thread's kept connections are gone: a file ended with the thread after them (a
// thread-local instance destroyed later) closes its connection instead of keeping it.
thread_local bool t_kept_tx_gone = false;
struct KeptTxConnections {
    static constexpr size_t kKept = 4;
    std::vector<KeptTxConnection> kept;  // the most recently used first
    ~KeptTxConnections() {
        t_kept_tx_gone = true;
        for (auto& k : kept) sqlite3_close_v2(k.db);
    }
    // The connection over exactly these files, as they are on disk now, with the page caches
    // set on it; nullptr when none.
    sqlite3* take(const std::vector<std::string>& paths, const std::vector<FileIdentity>& ids, std::vector<int>& caches) {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->paths != paths) continue;
            sqlite3* db = it->db;
            const bool same = it->ids == ids && std::all_of(ids.begin(), ids.end(), [](const FileIdentity& id) { return id.known(); });
            if (same) caches = std::move(it->caches);
            kept.erase(it);
            if (same) return db;
            sqlite3_close_v2(db);  // a file was put in another's place
            return nullptr;
        }
        return nullptr;
    }
    void keep(sqlite3* db, std::vector<std::string> paths, std::vector<FileIdentity> ids, std::vector<int> caches) {
        kept.insert(kept.begin(), KeptTxConnection{db, std::move(paths), std::move(ids), std::move(caches)});
        while (kept.size() > kKept) {
            sqlite3_close_v2(kept.back().db);
            kept.pop_back();
        }
    }
};
thread_local KeptTxConnections t_kept_tx;
}  // namespace

MultiTx::~MultiTx() { rollback(); }

bool MultiTx::holds(const NativeFile* f) const { return std::find(files_.begin(), files_.end(), f) != files_.end(); }

int MultiTx::begin(std::vector<NativeFile*> files, int seconds, NativeFile*& failed, std::string& detail) {
    seconds = effective_wait(seconds);
    // Two instances of one file, however its path was written, share its schema.
    std::vector<std::pair<std::string, NativeFile*>> order;
    for (auto* f : files) {
        std::error_code ec;
        std::string p = std::filesystem::weakly_canonical(f->disk(), ec).string();
        order.emplace_back(ec || p.empty() ? f->disk() : p, f);
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    files.clear();
    std::vector<std::string> paths;
    for (auto& [p, f] : order) {
        files.push_back(f);
        if (paths.empty() || paths.back() != p) paths.push_back(p);
    }
    if (paths.size() > static_cast<size_t>(kMaxFiles)) {
        failed = files.back();
        detail = "a transaction holds at most " + std::to_string(kMaxFiles) + " data files";
        return err::NotSupported;
    }
    for (auto* f : files) {
        if (int code = f->tx_prepare(seconds)) {
            failed = f;
            if (code == err::AccessDenied) detail = refused(f->disk());
            return code;
        }
    }
    if (files.empty()) return 0;
    failed = files.front();
    install_journal_vfs();
    std::vector<FileIdentity> ids;
    for (const auto& p : paths) ids.push_back(identity_of(p));
    caches_.clear();
    db_ = t_kept_tx_gone ? nullptr : t_kept_tx.take(paths, ids, caches_);
    const bool kept = db_ != nullptr;
    caches_.resize(paths.size(), 0);
    paths_ = paths;
    ids_ = std::move(ids);
    int rc = kept ? SQLITE_OK : sqlite3_open_v2(paths[0].c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto give_up = [&](int rc) {
        detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return sql_code(rc);
    };
    if (rc != SQLITE_OK) return give_up(rc);
    // Before anything reads a file: ATTACH reads each file's schema, and a station committing
    // to one of them at that moment must be waited for like any other lock.
    std::string names;
    for (auto* f : files) names += (names.empty() ? "" : ", ") + f->file.name();
    busy_.set_file(names);
    busy_.set_seconds(seconds);
    std::vector<ShareLock*> shares;
    for (auto* f : files) shares.push_back(&f->share);
    busy_.set_marks(std::move(shares));
    sqlite3_busy_handler(db_, busy_handler, &busy_);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (1 + sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, -1) < static_cast<int>(paths.size())) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        detail = "the database library attaches too few files for this transaction";
        return err::NotSupported;
    }
    for (size_t i = kept ? paths.size() : 1; i < paths.size(); ++i) {
        sqlite3_stmt* s = nullptr;
        std::string sql = "ATTACH ? AS " + q("rt" + std::to_string(i));
        rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(s, 1, paths[i].c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) return give_up(rc);
    }
    // The writes go through this connection's page caches, not the files' own: each file gets
    // the cache it was given ("CACHE=", an import keeping its indexes in memory), or a batch
    // would read back and write again, page by page, what a small cache let go.
    std::vector<int> want(paths.size(), 0);
    for (auto& [p, f] : order) {
        const size_t i = static_cast<size_t>(std::find(paths.begin(), paths.end(), p) - paths.begin());
        want[i] = std::max(want[i], f->cache_kib);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        if (caches_[i] == want[i]) continue;
        const std::string sql = "PRAGMA " + q(i == 0 ? std::string("main") : "rt" + std::to_string(i)) +
                                ".cache_size=-" + std::to_string(want[i]);
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) caches_[i] = want[i];
    }
    // One BEGIN takes the write lock of every file, in the order of their paths, as every
    // other thread and station does: two transactions never wait on each other.
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return give_up(rc);
    int recover = 0;
    for (auto& [p, f] : order) {
        size_t i = static_cast<size_t>(std::find(paths.begin(), paths.end(), p) - paths.begin());
        f->tx_enter(db_, i == 0 ? std::string("main") : "rt" + std::to_string(i));
        recover = std::max(recover, f->recover());
    }
    // The commit waits for readers of any of the files as long as their lock recovery says.
    busy_.set_seconds(recover);
    files_ = std::move(files);
    failed = nullptr;
    return 0;
}

int MultiTx::commit(std::string& detail) {
    if (!db_) {
        files_.clear();
        return 0;
    }
    // SQLite takes every file's exclusive lock before it writes any of them, and a crash
    // during the writes is undone at the next open through the super-journal.
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // SQLite's locks are not queued: transactions one after another (an import's batches)
        // would keep another station that waits for them waiting until it gave up. A short pause
        // lets one that waits (it tries again at least every 50 ms) go first.
        const bool others = std::any_of(files_.begin(), files_.end(), [](NativeFile* f) { return f->share.others_waiting(); });
        end(true);
        if (others) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return 0;
    }
    detail = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    end(false);
    return sql_code(rc);
}

void MultiTx::rollback() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    end(false);
}

void MultiTx::end(bool committed) {
    for (auto* f : files_) f->tx_leave(committed);
    files_.clear();
    // Kept for the thread's next transaction over the same files.
    if (db_ && sqlite3_get_autocommit(db_) && !t_kept_tx_gone)
        t_kept_tx.keep(std::exchange(db_, nullptr), std::move(paths_), std::move(ids_), std::move(caches_));
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Runs work on the closed file, opened exclusively for it and closed again.
void NativeFile::on_closed_file(const std::function<void()>& work) {
    do_open(mode::ReadWrite | mode::DenyAll);
    building_ = false;
    if (!open()) return;  // the open's error stands
    work();
    int code = ERRORCODE();
    std::string detail = FILEERROR();
    do_close();
    if (code) fail(code, detail);
}

void NativeFile::pack() {
    if (!open()) return on_closed_file([this] { pack(); });
    if ((mode & 0x0f) == 0) return fail(err::AccessDenied);
    if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
    if (tx_ != Tx::None) return fail(err::TransactionActive);
    if (share.others_open()) return fail(err::AccessDenied, "the file is open elsewhere");
    finalize_all();
    if (int rc = exec("VACUUM")) fail_sql(rc);
}

std::string NativeFile::check() {
    // On the file's own connection: the transaction's would check every file it attaches.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr);
    std::string out;
    int rc;
    while (s && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (!out.empty()) out += "\n";
        out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    if (out.empty()) out = sqlite3_errmsg(db_);
    return out;
}

void NativeFile::build(int key) {
    if (!open()) {
        // An invalid key does not stop this open: it is what BUILD mends.
        building_ = true;  // on_closed_file clears it once the file is open
        on_closed_file([&] { build(key); });
        return;
    }
    if ((mode & 0x0f) == 0) return fail(err::AccessDenied);
    if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
    if (tx_db_) return fail(err::TransactionActive);
    finalize_all();
    bool own = tx_ == Tx::None;
    if (own) {
        if (int rc = exec("BEGIN IMMEDIATE")) return fail_sql(rc);
    }
    int rc;
    if (key < 0) {
        rc = rebuild_keys();
    } else {
        rc = exec("SAVEPOINT rt_key");
        if (rc == SQLITE_OK) rc = exec("DROP INDEX IF EXISTS " + q(decl().keys[static_cast<size_t>(key)].label));
        if (rc == SQLITE_OK) rc = exec(keys_[static_cast<size_t>(key)].index_sql);
        if (rc == SQLITE_OK) {
            exec("RELEASE rt_key");
        } else {
            dup_key = decl().keys[static_cast<size_t>(key)].label;
            std::string msg = sqlite3_errmsg(db_);
            exec("ROLLBACK TO rt_key");
            exec("RELEASE rt_key");
            if (own) exec("COMMIT");
            return fail(map_error(rc), msg);
        }
    }
    if (rc != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        if (own) exec("ROLLBACK");
        return fail(map_error(rc), msg);
    }
    if (own && (rc = exec("COMMIT")) != SQLITE_OK) return fail_sql(rc);
    if (!keys_ok_) fail(err::DuplicateKey, "records hold the same value of " + dup_key);
}

}  // namespace rt::file::detail
