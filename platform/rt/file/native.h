#pragma once
// The native driver: one SQLite database per file. Internal to the storage engine.
#include <sqlite3.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/rt/file/internal.h"

namespace rt::file::detail {

class NativeFile;

// The file a path names now: a connection kept open between uses is used again only on the
// file it was opened on (a restore or a repair puts a new file in its place).
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known() const { return ino != 0; }
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const std::string& path);

// A position in a key order (or file order, key -1) with a page of rows read ahead.
struct Cursor {
    // Start: from either end; Begin/End: before the first / after the last row.
    enum Anchor : uint8_t { None, Start, Begin, End, Value, Row, RowIncl, CacheRow };
    int key = -1;
    Anchor anchor = None;
    std::vector<Val> vals;  // key values of the anchor
    // Whether records of the anchor's key value lie before it, reading on (ahead) or turning
    // round (back); true when the read-ahead did not show.
    bool run_ahead = true, run_back = true;
    int64_t id = 0;         // record id of a Row anchor

    // Range limit on the first range_n components: 1 equal to lo, 2 between lo and hi, 3 the
    // first range_eq equal to lo and the rest between lo and hi.
    int range_kind = 0;
    int range_n = 0;
    int range_eq = 0;
    std::vector<Val> lo, hi;

    // Rows read ahead in direction `fwd`; `at` is the next one to deliver.
    std::vector<void*> rows;
    std::vector<int64_t> ids, vers;
    std::vector<uint64_t> unopened;  // per row: protected fields whose stored value could not be opened
    size_t count = 0, at = 0, last = 0;
    bool fwd = true;
    bool exhausted = false;  // the last page was short: nothing more in this direction
    int page = 8;
    // The fields read (NativeFile::projection), 0: all of them. Rows read in part are never
    // written back: the record they leave in the buffer is refused by PUT and DELETE.
    int proj = 0;

    const FileDecl* decl = nullptr;
    Cursor() = default;
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    void drop_cache();
    // Fixes the anchor to the row last delivered, so the cache can be dropped.
    void materialize(const NativeFile& f);
    void start(int k, Anchor a);
    // Reads only the fields of projection p from now on (0: all); drops rows read otherwise.
    void set_projection(int p);
};

class NativeFile final : public File::Impl {
public:
    explicit NativeFile(File& f);
    ~NativeFile() override;

    void do_open(int mode) override;
    void do_create() override;
    void do_close() override;
    void get_key(int key) override;
    void get_pos(Position pos) override;
    void set_file() override;
    void set_key(int key, bool from_values) override;
    void reset_key(int key, Position pos) override;
    void reset_file(Position pos) override;
    void next(bool forward) override;
    Position position() const override { return last_id_; }
    int64_t records() override;
    int64_t records_key(int key) override;
    void add() override;
    void put() override;
    void del() override;
    void empty() override;
    void stream() override;
    void flush() override;
    void pack() override;
    void build(int key) override;
    std::string check() override;
    bool duplicate(int k) override;

    // The floor under the numbers of an auto-numbered key, kept in the file (table rt_floor):
    // numbers given once stay given when the records that held them are gone. 0 when none.
    int64_t number_floor(const std::string& key);
    void set_number_floor(const std::string& key, int64_t value);
    // The highest value of component n (from 1) of key k among the records whose first n-1
    // components equal the buffer's, by one look-up in the key's index: what numbering a new
    // record continues from. 0 with `found` false when there is none; -1 when the key cannot be
    // asked this way (a sealed component), an error code on failure.
    int highest_number(int k, size_t n, double& value, bool& found);
    int first_free_number(int k, int64_t after, int64_t& value);

    // This file's part in a transaction over several files (MultiTx).
    const std::string& disk() const { return path_; }
    // Ends a STREAM and waits for another instance's LOCK; 0 or an error code.
    int tx_prepare(int seconds);
    // From now on reads and writes go through conn, where this file is the schema named.
    void tx_enter(sqlite3* conn, std::string schema);
    void tx_leave(bool committed);

    // For views: steps a cursor of this file into `into`; false (with the error set) at the
    // end or on failure.
    bool step(Cursor& c, bool forward, void* into);
    // Key values of a record for key k.
    void key_values(int k, const void* record, std::vector<Val>& out) const;
    // Puts the stored hashes of record `id` into `out` for the protected terms of key k whose
    // hash the buffer cannot give (no key here, or the value could not be opened).
    void stored_hashes(int k, int64_t id, uint64_t unopened, std::vector<Val>& out) const;
    int64_t count_range(const Cursor& c);
    // Key values of the record at pos (the buffer untouched); false with 35 when gone.
    bool row_key(int k, Position pos, std::vector<Val>& out);
    struct LastRead {
        int64_t id, ver;
        uint64_t unopened;
        bool partial;
    };
    LastRead last_read() const { return {last_id_, last_ver_, last_unopened_, last_partial_}; }
    // Whether the record last read holds this protected field blank because it could not be opened.
    bool unopened(std::string_view field) const;
    void set_last_read(const LastRead& v) {
        last_id_ = v.id, last_ver_ = v.ver, last_unopened_ = v.unopened, last_partial_ = v.partial;
    }
    void set_busy(int seconds);
    // Quick scan: walks that only read map the file into memory and read ahead in longer pages.
    void set_quick_scan(bool on);
    // The page cache of the file's connection in KiB (a bulk load keeps its indexes in memory).
    void set_cache(int kib);
    int cache_kib = 4096;
    // A set of fields (indexes into the declaration, ascending, no repeats) that a cursor reads
    // in place of the whole record; the number to give Cursor::set_projection.
    int projection(const std::vector<int>& fields);

    struct Term {
        std::string expr;
        bool desc;
        int field;  // -1: the record id
    };
    struct KeyInfo {
        std::vector<Term> terms;
        std::string opt;  // "NOT (...)" for OPT keys, else empty
        std::string index_sql;
    };

private:
    struct Stmt {
        sqlite3_stmt* s = nullptr;
        std::vector<int> slots;  // what each parameter binds (see bind_slots)
    };

    int open_db(const std::string& path, bool write);
    // A closed file keeps its connection idle, with its prepared statements (a save opens and
    // closes its files every time): the next OPEN on this thread takes it up again, without
    // opening the database and reading its schema anew, while the file on disk is the one it
    // was opened on and its schema has not changed since it was checked.
    bool take_idle(bool write);
    void drop_idle();
    int64_t schema_version();
    int ensure_schema(bool write, bool locked = false);
    // The file holds no table at all (a file whose making was cut short).
    bool holds_no_table() const;
    int upgrade(int stored_version, const std::vector<int>& missing, bool indexes_differ, bool former, bool add_hashes);
    int rebuild_table();
    std::vector<std::string> stored_columns() const;
    bool has_column(const std::string& name) const;
    int fill_hashes();
    std::string column_type(size_t field) const;
    int prot_ordinal(size_t field) const;
    std::string plain_of(const FieldDecl& f, const void* record) const;
    std::optional<std::string> hash_of(std::string_view plain) const;
    bool seal_fields(bool put);
    int bind_hashes(sqlite3_stmt* s, int idx) const;
    int rebuild_keys();
    void on_closed_file(const std::function<void()>& work);
    void make_keys();
    std::string table() const;
    std::string columns_sql() const;
    std::string create_table_sql() const;
    sqlite3_stmt* prepare(const std::string& sql);
    template <class Make>
    Stmt& cached(uint64_t id, Make make);
    void finalize_all();
    int exec(const std::string& sql);
    // Rolls back the connection's transaction when one is still open: SQLite ends it itself on
    // some failures (a full disk), and a ROLLBACK then would replace the failure's message.
    void rollback_open();
    int map_error(int rc) const;
    void fail_sql(int rc);
    bool fetch(Cursor& c, bool forward);
    void bind_field(sqlite3_stmt* s, int idx, const FieldDecl& f, const void* record) const;
    // Returns the protected fields (bits by their order in prot_) that could not be opened.
    // Reads the fields of projection proj (0: all) from column 2 on.
    uint64_t read_row(sqlite3_stmt* s, void* record, int proj = 0) const;
    void read_field(sqlite3_stmt* s, int col, size_t field, void* record, uint64_t& unopened) const;
    std::string select_sql(int proj) const;
    void bind_val(sqlite3_stmt* s, int idx, const Val& v) const;
    bool all_blank(int k, const void* record) const;
    // Whether this instance may write now (fails with the error when not).
    bool check_write();
    bool key_taken(size_t k);
    void invalidate_cursors();
    // Part of a walk from a record anchor on a key with duplicates: the anchor's own group of
    // equal keys (sought by record id) or the keys after it. SQLite seeks a row-value
    // comparison only on the index's key columns, never on the record id after them.
    enum class Split : uint8_t { None, Group, After };
    // `inside`: the anchor's leading key values are the range's own (a walk within one
    // customer's rows): the anchor is compared on the components after the range's, since
    // SQLite seeks an equality and a row value that starts at the same column only on the
    // equality, and would read the range's rows from its start up to the anchor.
    std::string page_sql(const Cursor& c, bool forward, Cursor::Anchor a, std::vector<int>& slots,
                         Split split = Split::None, bool inside = false) const;
    // Runs one page statement, appending its rows to c's cache from row n; false on an error.
    bool run_page(Cursor& c, bool forward, Cursor::Anchor a, Split split, size_t& n);

    sqlite3* conn() const { return tx_db_ ? tx_db_ : db_; }

    sqlite3* db_ = nullptr;      // this instance's own connection (idle while the file is closed)
    LockWait busy_{std::string(), kStationWait, 100};  // its busy handler's wait
    struct DbState {
        std::string path;       // as opened
        FileIdentity id;        // the file it was opened on
        bool write = false;     // opened to write
        bool mapped = false;    // PRAGMA mmap_size set for quick scans
        int64_t schema = -1;    // the schema version last checked against the declaration
    } db_state_;
    sqlite3* tx_db_ = nullptr;   // the thread's transaction connection, while enrolled
    std::string schema_;         // this file's schema on tx_db_
    std::unordered_map<uint64_t, Stmt> tx_stmts_;
    // The connection and schema tx_stmts_ were prepared on: kept from one transaction to the
    // next while the thread's transaction connection stays the same.
    sqlite3* tx_stmts_db_ = nullptr;
    std::string tx_stmts_schema_;
    void drop_tx_stmts();
    std::string path_;
    std::vector<KeyInfo> keys_;
    bool keys_made_ = false;     // keys_ and the field plans made from the declaration
    std::vector<bool> protected_;  // by field
    std::vector<bool> hashed_;     // by field: protected and in a key, with a hash column
    std::vector<int> prot_;        // the protected fields
    struct Sealed {
        bool keep = false;  // leave the stored value (and its hash) as they are
        std::string stored, hash;
    };
    std::vector<Sealed> sealed_;   // by prot_ order, for the write under way
    uint64_t last_unopened_ = 0;   // of the record last read
    bool last_partial_ = false;    // the record last read was read in part (a projection)
    std::vector<std::vector<int>> projs_;  // projection n is projs_[n - 1]
    // Per projection, how a row read in part is delivered into a record buffer: its fields
    // copied and the others blanked, not the whole record copied. Neighbouring numbers go as
    // one run of bytes, texts one by one.
    struct Fields {
        std::vector<size_t> texts;                         // offsets of std::string fields
        std::vector<std::pair<size_t, size_t>> numbers;    // offset and length of runs of numbers
    };
    struct Delivery {
        Fields copied, blanked;
    };
    std::vector<Delivery> deliveries_;
    Fields fields_at(const std::vector<bool>& in) const;
    std::vector<size_t> offsets_;  // by field: its place inside a record buffer
    void find_offsets();
    // How read_row reads each column of a projection (plans_[0]: every field), worked out
    // once, not per row and field.
    struct ColumnPlan {
        enum Kind : uint8_t { Other, Text, Number } kind;
        FieldType type;
        int field;
        size_t offset, width;
    };
    std::vector<std::vector<ColumnPlan>> plans_;
    std::vector<ColumnPlan> plan_of(const std::vector<int>& fields) const;
    void make_plans();
    void deliver(void* into, const void* row, int proj) const;
    std::unordered_map<uint64_t, Stmt> stmts_;
    Cursor cur_;
    int64_t last_id_ = 0, last_ver_ = 0;
    // Versions of the rows this transaction wrote, as they were before it: a rollback puts them
    // back so the record last read can be saved again without a false 89.
    std::vector<std::pair<int64_t, int64_t>> tx_versions_;
    // Within a transaction (which holds the file's write lock, so no other connection changes its
    // tables meanwhile): whether the file has its table of number floors (-1: not looked yet), as
    // of the thread's count of floor tables made (another instance may make it meanwhile).
    int tx_floor_table_ = -1;
    uint64_t tx_floor_seen_ = 0;
    enum class Tx { None, Stream, Logout } tx_ = Tx::None;
    std::vector<Val> scratch_;  // key values of a look-up
    bool keys_ok_ = true;       // false: a key could not be built from the records
    bool building_ = false;     // opening for BUILD: keys that differ are what it mends

public:
    std::vector<Cursor*> cursors;  // views' cursors over this file, invalidated on writes
};

// A thread's transaction over several data files: one connection with the first file (by
// path) as its main database and the others attached, so that SQLite commits them together
// (rollback journal and super-journal): all of them or none, also through a crash.
class MultiTx {
public:
    // The most files one transaction takes: the main database and the ten SQLite attaches.
    static constexpr int kMaxFiles = 11;
    MultiTx() = default;
    ~MultiTx();  // rolls back
    MultiTx(const MultiTx&) = delete;
    MultiTx& operator=(const MultiTx&) = delete;
    // Takes the write lock of every file within `seconds`; 0 or an error code, with the file
    // at fault and the driver's text.
    int begin(std::vector<NativeFile*> files, int seconds, NativeFile*& failed, std::string& detail);
    // 0, or an error code after everything was rolled back.
    int commit(std::string& detail);
    void rollback();
    bool holds(const NativeFile* f) const;
    const std::vector<NativeFile*>& files() const { return files_; }

private:
    void end(bool committed);
    sqlite3* db_ = nullptr;
    LockWait busy_{std::string(), kStationWait, 100};
    std::vector<NativeFile*> files_;
    std::vector<std::string> paths_;     // main first, then the attached files
    std::vector<FileIdentity> ids_;
    std::vector<int> caches_;            // each file's page cache set on the connection (KiB; 0: not set)
};

// Makes the VFS that finds a super-journal in a data folder reached by another path the
// default one (once; the library does it when it loads).
void install_journal_vfs();

// A file's cache made smaller: the transaction connections this thread keeps over it let go of
// the pages beyond it too (a bulk load's cache is not held after it).
void shrink_kept_caches(const std::string& path, int kib);

// The runtime's error code for an SQLite result code.
int sql_code(int rc);

// The collation "RT_SEALED" of files written by earlier versions (their sealed columns).
int former_sealed_collation(void*, int n1, const void* a, int n2, const void* b);

// ---- Shared by the driver's parts (native*.cpp) ----

// A name in double quotes for SQL.
inline std::string q(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// ASCII capitals to small letters, as SQLite's NOCASE compares text.
inline std::string fold_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

inline std::string hash_column(const FieldDecl& f) { return std::string("rt_h_") + f.name; }

// Statement ids (NativeFile::cached).
enum : uint64_t {
    kInsert = 1, kUpdate, kDelete, kById, kExists, kCount, kSchemaVersion, kFloorExists, kFloor,
    kGetKey = 0x100, kDup = 0x200, kCountKey = 0x300,
    kHighest = 1ull << 33,  // | key << 8 | component (never with kPage's bit)
    kFirstFree = 1ull << 34,  // | key << 8
    kPage = 1ull << 32,
};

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

}  // namespace rt::file::detail
