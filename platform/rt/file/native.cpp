// The native driver's file: its connection and prepared statements, its keys, and how a
// record's fields are bound, read, sealed and delivered.
#include "platform/rt/file/native.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/rt/error.h"

namespace rt::file::detail {

// ---- NativeFile ----

NativeFile::NativeFile(File& f) : File::Impl(f) { cur_.decl = &f.decl(); }

// The close has to come first: drop_idle() returns at once while the file is open, so the
// connection would otherwise outlive the object. Statements prepared on a transaction connection
// go separately through drop_tx_stmts().
NativeFile::~NativeFile() {
    if (open()) do_close();
    drop_idle();
    drop_tx_stmts();
}

// On a transaction connection several files sit side by side, so the name needs this file's schema
// in front. The SQL text therefore depends on which connection is current, which is why cached()
// keeps one statement map for each.
std::string NativeFile::table() const {
    std::string t = q(decl().label.empty() ? "data" : decl().label);
    return tx_db_ ? q(schema_) + "." + t : t;
}

// The order of the steps matters: make_plans() reads offsets_ and protected_, and the key terms
// read protected_ and set hashed_. create_table_sql() relies on hashed_ in turn, so the keys have
// to be made before a table is.
void NativeFile::make_keys() {
    const auto& d = decl();
    find_offsets();
    protected_.assign(d.fields->size(), false);
    hashed_.assign(d.fields->size(), false);
    prot_.clear();
    for (const auto& name : d.protected_fields) {
        int i = field_index(d, name);
        // Names that are not in the declaration, or are listed twice, are skipped, so prot_ holds
        // a field once and its position can serve as its bit number in the unopened mask.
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
            // One component without a matching field empties the whole key list, including the
            // keys already made, and not just the key at fault.
            if (fi < 0) {
                keys_.clear();
                return;
            }
            const auto& fd = (*d.fields)[static_cast<size_t>(fi)];
            bool prot = protected_[static_cast<size_t>(fi)];
            // A key over a sealed field indexes a keyed hash of its plain value.
            if (prot) hashed_[static_cast<size_t>(fi)] = true;
            std::string e = q(prot ? hash_column(fd) : std::string(fd.name));
            // column_type() declares plain text columns NOCASE, so a case-sensitive key has to ask
            // for BINARY itself. A hash column has no NOCASE to override.
            if (is_text(fd.type) && !k.nocase && !prot) e += " COLLATE BINARY";
            ki.terms.push_back({e, c.descending, fi});
            if (!blank.empty()) blank += " AND ";
            blank += e + ((is_text(fd.type) || prot) ? "=''" : "=0");
        }
        // For a nocase key on a text field A and a number N this gives NOT ("A"='' AND "N"=0): a
        // record stays out of the index when all components are blank, and a single filled one
        // brings it in.
        if (k.opt) ki.opt = "NOT (" + blank + ")";
        std::string cols;
        for (const auto& t : ki.terms) cols += (cols.empty() ? "" : ",") + t.expr + (t.desc ? " DESC" : "");
        // The WHERE part makes this a partial index, so under a unique OPT key several records
        // with all components blank do not collide.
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
    // Hash columns come after all the fields, one for each protected field that a key uses.
    for (size_t i = 0; i < fields.size(); ++i)
        if (hashed_[i]) s += "," + q(hash_column(fields[i])) + " TEXT NOT NULL DEFAULT ''";
    return s + ")";
}

std::string NativeFile::column_type(size_t i) const {
    const auto& f = (*decl().fields)[i];
    // A sealed value is stored as text whatever the field's own type, so this test comes before
    // the ones on type: a protected Real gets a TEXT column too.
    if (protected_[i]) return " TEXT NOT NULL DEFAULT ''";
    if (is_text(f.type)) return " TEXT NOT NULL DEFAULT '' COLLATE NOCASE";
    if (f.type == FieldType::Real) return " REAL NOT NULL DEFAULT 0";
    return " INTEGER NOT NULL DEFAULT 0";
}

FileIdentity identity_of(const std::string& path) {
    struct stat st {};
    // A failed stat gives an inode of 0, which known() reports as unknown, so take_idle() will not
    // reuse a connection on the strength of it.
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

int sql_code(int rc) {
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT. The full rc is then needed to tell a duplicate key
    // from other constraint failures such as NOT NULL.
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
    // Without a connection there is no specific message to ask for, so the general text of the
    // code is used.
    fail(map_error(rc), conn() ? sqlite3_errmsg(conn()) : sqlite3_errstr(rc));
}

int NativeFile::exec(const std::string& sql) {
    return sqlite3_exec(conn(), sql.c_str(), nullptr, nullptr, nullptr);
}

void NativeFile::rollback_open() {
    if (conn() && !sqlite3_get_autocommit(conn())) exec("ROLLBACK");
}

sqlite3_stmt* NativeFile::prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // On failure s stays null, which callers such as schema_version() test for. The persistent
    // flag tells SQLite that the statement will be kept for a long time.
    sqlite3_prepare_v3(conn(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    return s;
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
    // SQLite keeps the address of busy_, so it has to live as long as the connection. With no
    // connection yet the settings are just stored; open_db() calls this again once it has one.
    if (db_) sqlite3_busy_handler(db_, busy_handler, &busy_);
}


int64_t NativeFile::schema_version() {
    Stmt& st = cached(kSchemaVersion, [](std::vector<int>&) { return std::string("PRAGMA schema_version"); });
    if (!st.s) return -1;
    const int64_t v = sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : -1;
    // The reset ends the read that the step began, while the statement itself stays cached for the
    // next call. A result of -1 stands for both a failed prepare and a missing row.
    sqlite3_reset(st.s);
    return v;
}

bool NativeFile::take_idle(bool write) {
    if (!db_) return false;
    // The connection must have been opened in the same mode, on the same path and on the file
    // still found there, with no transaction left open. A file put in its place has another inode
    // and so fails the comparison. The schema version is not compared here.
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
    // The statements have to go before the connection: sqlite3_close() refuses with SQLITE_BUSY
    // while prepared statements remain, and the handle would be lost when db_ is set to null.
    finalize_all();
    sqlite3_close(db_);
    db_ = nullptr;
    db_state_ = {};
}

int NativeFile::open_db(const std::string& path, bool write) {
    // Any earlier connection is released before db_ is overwritten. The VFS has to be installed
    // before the open below, which names none and so takes the default one.
    drop_idle();
    install_journal_vfs();
    int flags = (write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        int code = map_error(rc);
        // The message is copied before the close because its text belongs to the connection. The
        // close is needed even though the open failed, since SQLite usually hands back a handle in
        // that case too.
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        // SQLITE_CANTOPEN maps to FileNotFound, but when the path does exist the cause is
        // something other than a missing file, so it is reported as denied access.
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
    // sql_code() depends on this: with plain codes a duplicate key would arrive as 19 rather than
    // 2067 and be reported as FileSystemError.
    sqlite3_extended_result_codes(db_, 1);
    // A name in double quotes is a name, never a string (a missing column is an error).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    set_busy(recover_seconds);
    sqlite3_create_collation_v2(db_, "RT_SEALED", SQLITE_UTF8, nullptr, former_sealed_collation, nullptr);
    // A negative cache_size counts KiB instead of pages, so the default of 4096 asks for 4 MiB
    // whatever the page size.
    exec("PRAGMA cache_size=-" + std::to_string(cache_kib));
    // This replaces the whole state, with mapped false and the schema version unchecked (-1). It
    // has to come before set_quick_scan(), whose mapped flag it would otherwise wipe out.
    db_state_ = {path, identity_of(path), write, false, -1};
    if (quick_scan) set_quick_scan(true);
    return 0;
}

// Reading through a memory map spares a system call and a copy for every page a walk in key
// order visits (its rows lie all over the file). Writes still go through the journal as ever.
void NativeFile::set_quick_scan(bool on) {
    // Without a connection only the wish is noted, and open_db() applies it later. The size is in
    // bytes, so 4294967296 allows a map of up to 4 GiB, subject to SQLite's own limit.
    quick_scan = on;
    if (db_) exec(on ? "PRAGMA mmap_size=4294967296" : "PRAGMA mmap_size=0");
    db_state_.mapped = db_ && on;
}

void NativeFile::set_cache(int kib) {
    const int before = cache_kib;
    // The range runs from 512 KiB to 1048576 KiB (1 GiB), so a request for 100 is stored as 512.
    cache_kib = std::clamp(kib, 512, 1 << 20);
    // During a STREAM the new size is stored but the connection keeps the cache it has. Kept
    // transaction connections are told below just when the size shrinks, and outside a
    // transaction.
    if (db_ && tx_ != Tx::Stream) exec("PRAGMA cache_size=-" + std::to_string(cache_kib));
    if (cache_kib < before && tx_ == Tx::None && !path_.empty()) shrink_kept_caches(path_, cache_kib);
}

void NativeFile::find_offsets() {
    const auto& d = decl();
    // Once filled, the offsets are kept. Without new_record there is no buffer to measure, so
    // offsets_ stays empty, make_plans() makes no plans, and read_row() and deliver() take their
    // slower ways.
    if (offsets_.size() == d.fields->size() || !d.new_record) return;
    offsets_.clear();
    // One sample record is enough: a field's distance from the start of the buffer is the same in
    // all records of the declaration.
    void* r = d.new_record();
    for (const auto& f : *d.fields)
        offsets_.push_back(static_cast<size_t>(static_cast<char*>(f.address(r)) - static_cast<char*>(r)));
    d.delete_record(r);
}

int NativeFile::projection(const std::vector<int>& fields) {
    // The same list of fields gets the same number again. Numbers start at 1 because 0 means the
    // whole record, hence the proj - 1 wherever projs_ or deliveries_ is indexed.
    for (size_t i = 0; i < projs_.size(); ++i)
        if (projs_[i] == fields) return static_cast<int>(i) + 1;
    const auto& d = decl();
    find_offsets();
    std::vector<bool> in(d.fields->size(), false), out(d.fields->size(), true);
    for (int i : fields) in[static_cast<size_t>(i)] = true, out[static_cast<size_t>(i)] = false;
    projs_.push_back(fields);
    deliveries_.push_back({fields_at(in), fields_at(out)});
    // plans_[0] covers the whole record, so once plans exist there is one more of them than
    // projections. With two projections and three plans, the push above makes it three and three,
    // and this adds the fourth plan. Before make_plans() has run the sizes are 0 and at least 1,
    // and nothing is added; make_plans() will cover the projection.
    if (plans_.size() == projs_.size()) plans_.push_back(plan_of(fields));
    return static_cast<int>(projs_.size());
}

NativeFile::Fields NativeFile::fields_at(const std::vector<bool>& in) const {
    const auto& fields = *decl().fields;
    std::vector<size_t> order(fields.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Runs are built in buffer order, which need not be the order of declaration.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets_[a] < offsets_[b]; });
    Fields out;
    bool run = false;  // the last field in the buffer's order was a number taken into the last run
    for (size_t i : order) {
        const FieldType t = fields[i].type;
        const size_t size = t == FieldType::Byte ? 1 : t == FieldType::Short ? 2 : t == FieldType::Long ? 4 : 8;
        // A field outside the set ends the run, so a copied or zeroed range does not reach over
        // bytes that belong to a field left out.
        if (!in[i]) {
            run = false;
        } else if (t == FieldType::String || t == FieldType::CString) {
            out.texts.push_back(offsets_[i]);
            run = false;
        } else if (run) {
            // The run is stretched to the end of this field, padding included. A Long at 0, a Byte
            // at 4 and a Real at 8 give the lengths 4, then 5, then 8 + 8 - 0 = 16.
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
    // Texts are assigned as objects: copying their bytes would leave two strings owning the same
    // storage.
    for (size_t o : d.copied.texts) *reinterpret_cast<std::string*>(to + o) = *reinterpret_cast<const std::string*>(from + o);
    for (auto [o, n] : d.copied.numbers) std::memcpy(to + o, from + o, n);
    for (size_t o : d.blanked.texts) reinterpret_cast<std::string*>(to + o)->clear();
    // All bits zero is 0 in each of the number types, including 0.0 for a Real.
    for (auto [o, n] : d.blanked.numbers) std::memset(to + o, 0, n);
}

std::string NativeFile::select_sql(int proj) const {
    // rt_id and rt_ver come first in both forms, so the fields start at column 2, where read_row()
    // expects them. For a projection of fields 3 and 5, field 3 is column 2 and field 5 is column
    // 3.
    if (proj <= 0) return "SELECT rt_id,rt_ver," + columns_sql() + " FROM " + table();
    std::string cols;
    for (int i : projs_[static_cast<size_t>(proj - 1)]) cols += "," + q((*decl().fields)[static_cast<size_t>(i)].name);
    return "SELECT rt_id,rt_ver" + cols + " FROM " + table();
}

void NativeFile::bind_val(sqlite3_stmt* s, int idx, const Val& v) const {
    if (auto i = std::get_if<int64_t>(&v)) sqlite3_bind_int64(s, idx, *i);
    else if (auto d = std::get_if<double>(&v)) sqlite3_bind_double(s, idx, *d);
    else {
        const auto& t = std::get<std::string>(v);
        // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so v must stay alive
        // and unchanged until the statement has run or is bound anew.
        sqlite3_bind_text(s, idx, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
}

void NativeFile::bind_field(sqlite3_stmt* s, int idx, const FieldDecl& f, const void* record) const {
    // The index comes from the address of f, so f must be an element of the declaration's own
    // field list and not a copy of one.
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
        // The text is fetched before its length: sqlite3_column_text() may convert the value, and
        // sqlite3_column_bytes() then gives the length of the converted text.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        set_field_text(f, record, std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, col))));
        return;
    }
    // SQLite does not hold a column to its declared type, so a number field is read by the type
    // found in the row. Text there goes through set_field_text().
    int type = sqlite3_column_type(s, col);
    if (protected_[i] || type == SQLITE_TEXT) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        std::string_view text(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, col)));
        if (protected_[i] && has_codec() && !text.empty()) {
            // A value this station cannot open reads blank and is kept as stored by PUT.
            std::optional<std::string> plain = codec().open(text);
            if (!plain) {
                int o = prot_ordinal(i);
                // The bit is the field's position in prot_, not in the declaration: the third
                // protected field has o = 2 and sets 4. seal_fields() and unopened() test the same
                // bit.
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
        // What remains is NULL or a blob in a number field, and it reads as 0.
        set_field_int(f, record, 0);
    }
}

uint64_t NativeFile::read_row(sqlite3_stmt* s, void* record, int proj) const {
    uint64_t unopened = 0;
    // plans_[0] is the whole record and plans_[n] projection n, so proj serves as the index
    // directly.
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
            // Text within the width is taken here; a longer one, say 8 bytes for a width of 5, or
            // a NULL falls through to read_field() below with col not yet advanced.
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
                // Values out of range stop at the limit instead of wrapping: 300 in a Byte field
                // reads as 255, and -5 as 0.
                case FieldType::Byte: *reinterpret_cast<uint8_t*>(p) = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); break;
                case FieldType::Short: *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); break;
                case FieldType::Long: *reinterpret_cast<int32_t*>(p) = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); break;
                default: *reinterpret_cast<double*>(p) = static_cast<double>(v); break;
                }
                continue;
            }
        }
        // Sealed columns, texts that are too wide, NULLs and numbers stored as some other type
        // arrive here. The quick branches above move col on themselves and continue, so a column
        // is counted once either way.
        read_field(s, col++, static_cast<size_t>(c.field), record, unopened);
    }
    return unopened;
}

std::vector<NativeFile::ColumnPlan> NativeFile::plan_of(const std::vector<int>& fields) const {
    std::vector<ColumnPlan> plan;
    for (int i : fields) {
        const auto& f = (*decl().fields)[static_cast<size_t>(i)];
        ColumnPlan c{ColumnPlan::Other, f.type, i, offsets_[static_cast<size_t>(i)], text_width(f)};
        // Protected fields stay Other, which sends them through read_field() and its codec.
        // offsets_ must be filled before this runs.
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
    // Projections made earlier get their plans anew, in the same order, because their kinds depend
    // on protected_, which make_keys() may just have changed.
    for (const auto& p : projs_) plans_.push_back(plan_of(p));
}

bool NativeFile::unopened(std::string_view field) const {
    const int i = field_index(decl(), field);
    // An unknown field or one that is not protected gives -1, and so the answer false.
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
    // A protected number of 0 counts as blank, as an empty text does, so it is stored empty and
    // not sealed.
    if (!is_text(f.type) && parse_number(plain) == 0) plain.clear();
    return plain;
}

std::optional<std::string> NativeFile::hash_of(std::string_view plain) const {
    // There are three outcomes: an empty string for a blank value, nullopt when the codec has no
    // index function, and otherwise a hash. seal_fields() fails a write on nullopt, while
    // key_values() searches with a blank instead.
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
    // One entry per protected field, at the position bind_field() and bind_hashes() look it up.
    // Both bind pointers into these strings, so sealed_ must not change until the statement has
    // run.
    sealed_.resize(prot_.size());
    for (size_t o = 0; o < prot_.size(); ++o) {
        size_t i = static_cast<size_t>(prot_[o]);
        auto& v = sealed_[o];
        v = Sealed{};
        std::string plain = plain_of(fields[i], file.record());
        if (plain.empty()) {
            // last_unopened_ must still describe the record being saved. If its bit is clear, or
            // this is an insert, the blank is stored as a real blank.
            v.keep = put && (last_unopened_ >> o & 1);
            continue;
        }
        std::optional<std::string> stored = has_codec() ? codec().seal(plain) : std::optional<std::string>(plain);
        // A protected field outside all keys gets an empty hash, so a codec without an index
        // function stops the write just where a hash is needed.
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
    // The statement must list its hash parameters in the order of prot_, which follows the list of
    // protected fields and can differ from the column order of create_table_sql(). With idx 5 and
    // two hashed fields, 5 and 6 are bound and 7 is returned.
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
    // Resizing keeps the strings already in out, which the text branch below writes into again.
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
            // A text that fits and has no trailing blank can be copied as it stands. For a width
            // of 10, "Ann" is copied here, while "Ann " goes through field_value().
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
    // out should already hold the result of key_values() for this key: the loop stops at its size
    // and replaces just the sealed terms that need the stored hash.
    for (size_t i = 0; i < terms.size() && i < out.size(); ++i) {
        const int fi = terms[i].field;
        if (fi < 0 || !protected_[static_cast<size_t>(fi)]) continue;
        const auto& f = (*decl().fields)[static_cast<size_t>(fi)];
        const int o = prot_ordinal(static_cast<size_t>(fi));
        const bool unopened_here = o >= 0 && (unopened >> o & 1);
        // Hashing "x" is a probe: it fails when the codec has no index function. If hashes can be
        // made and this value was opened, the entry from key_values() is already right.
        if (!unopened_here && hash_of("x")) continue;  // the buffer's value gives the hash
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + q(hash_column(f)) + " FROM " + table() + " WHERE rt_id=?";
        if (sqlite3_prepare_v2(conn(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        sqlite3_bind_int64(st, 1, id);
        // If the record is gone, or the statement could not be prepared, out[i] keeps the value it
        // had.
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out[i] = std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
    }
}

bool NativeFile::all_blank(int k, const void* record) const {
    // This asks of a record buffer what the OPT condition from make_keys() asks of a stored row: a
    // single component that is not blank makes it false.
    for (const auto& t : keys_[static_cast<size_t>(k)].terms)
        if (!is_blank(field_value((*decl().fields)[static_cast<size_t>(t.field)], record))) return false;
    return true;
}

}  // namespace rt::file::detail
