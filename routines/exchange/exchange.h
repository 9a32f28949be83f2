#pragma once
// Import and export runs without their windows: the windows drive them from a progress window's
// timer; tests and benchmarks call them directly. Both work on the calling thread's instances
// of the data file, which the caller has opened, and on the engine's comma file (csv.h).
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/fields.h"

namespace exchange {

// ---- Import --------------------------------------------------------------------------------
struct Pairing {
    std::string target;   // "CUS:CustomerNo"
    int column = 0;       // 1-based column of the comma file
    std::string picture;  // "@S1000", "@N30.9", "@D2", ...
};

struct ImportOptions {
    bool update = false;        // a line whose match field finds a record writes over it
    bool empty = false;         // the data file is emptied first
    bool strip_header = false;  // the first line is passed over
    int batch = 10000;          // lines stored per transaction (each commit waits for the disk)
    // While another station holds the file, the batch is taken back and tried again after a
    // pause, for at most this long.
    int lock_wait_seconds = 300;
    int lock_pause_ms = 250;
};

struct ImportResult {
    int64_t inserted = 0;
    int64_t updated = 0;
    int64_t refused = 0;                 // lines not stored (problems says why)
    std::vector<std::string> problems;   // "line 4, column 3 (CUS:Balance): ..."
    int64_t masked = 0;                  // masked card or bank numbers left as they were
    int64_t lock_waits = 0;              // batches taken back and read again after a lock
    bool failed = false;                 // the run stopped (a lock, an emptying, a commit)
    bool cancelled = false;
    bool complete() const { return !failed && !cancelled && refused == 0; }
};

class ImportRun {
public:
    ImportRun(const Member& m, std::vector<Pairing> pairings, ImportOptions options);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;
    // Empties the file when asked (messages "Cannot LOCK Target!" / "Cannot EMPTY Target!"),
    // positions the comma file at its start and reads the first line. false: nothing to do.
    bool start();
    // Stores up to `lines` lines; false once the file is done or the run failed. Lines go in
    // by transactions of `batch` lines (one may span several steps); a failed commit takes its
    // batch back and lists its lines.
    bool step(int lines);
    // Stops; the lines stored so far stay.
    void cancel();
    const ImportResult& result() const { return result_; }
    // Summary for the person: counts and the lines not stored.
    std::string summary(size_t max_lines = 20) const;

private:
    enum class Stored { Stored, Refused, Locked, Failed };
    struct BatchLine {
        std::string text;
        int64_t number = 0;
        std::string problem;
        bool stored = false;
    };
    bool read_line();
    bool next_line();
    bool begin_batch();
    bool end_batch();
    void undo_batch(bool current_in_batch);
    bool wait_for_lock(bool current_in_batch);
    Stored store_line();
    bool convert(size_t pairing, bool& converted, std::string& why, abc::FieldValue& into);
    void refuse(const std::string& why);
    void customer_number();
    // The customer ledger: a row posts as the payment form's save posts it (its invoice's amount
    // paid, its customer's balance); emptying takes back what every row posted.
    bool empty_ledger();
    abc::Failure post_ledger_row(const FinanceRecord* before);
    void lose_batch(const std::string& why);

    const Member& m_;
    std::vector<Pairing> pairings_;
    ImportOptions opt_;
    ImportResult result_;
    rt::file::File* file_ = nullptr;
    std::vector<const rt::file::FieldDecl*> targets_;  // per pairing
    std::vector<char> kinds_;                          // per pairing: 'S', 'N', 'D' ... of its picture
    std::vector<bool> is_date_;                        // per pairing: the target holds a date
    std::vector<bool> sealed_;                         // per pairing: a sealed card or bank field
    std::vector<std::vector<size_t>> by_column_;       // the pairings of each column
    const rt::file::FieldDecl* match_ = nullptr;
    bool match_unique_ = true;
    std::optional<rt::file::Key> auto_key_;
    const rt::file::FieldDecl* record_no_ = nullptr;  // numbered here when not null
    int64_t next_no_ = 1;
    std::unique_ptr<abc::Transaction> tx_;
    bool stock_counted_ = false;  // a stock import: record 21 counted with each batch
    // A stock import: what the stored movements make of each stock number (upper case), read at
    // the first new item.
    std::optional<std::map<std::string, double>> movements_;
    std::vector<BatchLine> batch_lines_;  // the lines read in the open transaction
    int64_t batch_inserted_ = 0, batch_updated_ = 0, batch_refused_ = 0, batch_masked_ = 0;
    size_t batch_problems_ = 0;
    std::vector<BatchLine> replay_;       // lines of a batch taken back, to be read again
    size_t replay_at_ = 0;
    std::optional<std::chrono::steady_clock::time_point> waiting_since_, resume_at_;
    bool have_line_ = false;
    std::vector<abc::FieldValue> values_;  // one line's converted fields (kept: no allocation per line)
    std::vector<bool> given_;
    const std::string* field_ = nullptr;  // the comma file's current field (csv::field)
    std::string cache_before_;  // the file's page cache before the run (restored after it)
    bool ledger_ = false;        // the customer ledger, whose rows post
    bool ledger_files_open_ = false;
    int counted_ = 0;            // the running total counting the file's records (customers, vendors)
    bool totals_open_ = false;
};

// ---- Export --------------------------------------------------------------------------------
// Writes every record of the file (the caller opened it) into the engine's open comma file:
// in the order of `key` first, then the records that key leaves out (blank key fields), in
// record order. Sealed card and bank numbers are written masked unless `clear_credentials`
// (a supervisor's choice).
class ExportRun {
public:
    ExportRun(rt::file::File& file, const rt::file::Key* key, FieldList fields, bool header,
              bool clear_credentials = false);
    // Whether a chosen field is written masked.
    bool masks() const { return masked_; }
    bool start();           // the header line; false when it could not be written
    bool step(int records); // false at the end (or after a write failure)
    void cancel() { cancelled_ = true; }
    int64_t written() const { return written_; }
    bool failed() const { return failed_; }
    bool cancelled() const { return cancelled_; }
    int percent() const;

private:
    bool next_record();
    bool key_blank() const;

    rt::file::File& file_;
    const rt::file::Key* key_;
    FieldList fields_;
    std::vector<csv::Prepared> prepared_;
    bool header_;
    bool masked_ = false;
    int phase_ = 0;  // 0 by key, 1 the records the key leaves out, 2 done
    int64_t written_ = 0, total_ = 0;
    bool failed_ = false, cancelled_ = false;
};

}  // namespace exchange
