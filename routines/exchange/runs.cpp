#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/new_records.h"
#include "postings/customers.h"
#include "postings/inventory.h"
#include "postings/posting.h"
#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "platform/abc/data/record.h"

using abc::RecordCopy;
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"

namespace exchange {

namespace {

namespace fs = rt::file;
using abc::Level;

bool is_integer(fs::FieldType t) {
    return t == fs::FieldType::Byte || t == fs::FieldType::Short || t == fs::FieldType::Long;
}
bool is_text(fs::FieldType t) { return t == fs::FieldType::String || t == fs::FieldType::CString; }

// What a whole-number field can hold.
bool fits(fs::FieldType t, double v) {
    switch (t) {
    case fs::FieldType::Byte: return v >= 0 && v <= 255;
    case fs::FieldType::Short: return v >= -32768 && v <= 32767;
    case fs::FieldType::Long: return v >= -2147483648.0 && v <= 2147483647.0;
    default: return true;
    }
}

std::string in_quotes(std::string_view s) {
    std::string t(s.substr(0, std::min<size_t>(s.size(), 40)));
    return "\"" + t + (s.size() > 40 ? "...\"" : "\"");
}

char picture_kind(const std::string& p) {
    return p.size() >= 2 && p[0] == '@' ? char(std::toupper(static_cast<unsigned char>(p[1]))) : 0;
}

}  // namespace

// ---- Import --------------------------------------------------------------------------------

namespace {

size_t chars_of(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The length of a text without its trailing blanks (and NULs), as CLIP cuts it.
size_t clipped_size(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return e;
}

// A plain decimal of at most 15 digits ("-12", "3.25"): the number a double holds exactly as
// written, read without the general rule's copies. nullopt for anything else.
std::optional<double> plain_decimal(std::string_view t) {
    size_t i = t.size() && t[0] == '-' ? 1 : 0, digits = 0;
    bool point = false;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k] >= '0' && t[k] <= '9') ++digits;
        else if (t[k] == '.' && !point && k > i && k + 1 < t.size()) point = true;
        else return std::nullopt;
    }
    if (digits == 0 || digits > 15) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

// Blanks a record in place, as a new one is blank: its texts keep their storage for the next.
void blank_record(const fs::FileDecl& decl, void* buf) {
    for (const auto& f : *decl.fields) {
        void* at = f.address(buf);
        switch (f.type) {
        case fs::FieldType::Byte: *static_cast<uint8_t*>(at) = 0; break;
        case fs::FieldType::Short: *static_cast<int16_t*>(at) = 0; break;
        case fs::FieldType::Long: *static_cast<int32_t*>(at) = 0; break;
        case fs::FieldType::Real: *static_cast<double*>(at) = 0; break;
        case fs::FieldType::String:
        case fs::FieldType::CString: static_cast<std::string*>(at)->clear(); break;
        }
    }
}

size_t text_capacity(const fs::FieldDecl& f) {
    return f.type == fs::FieldType::CString ? size_t(std::max(0, f.width - 1)) : size_t(f.width);
}

// A date written as m/d/yyyy or yyyy-mm-dd, blanks around it allowed: its day number. A year
// of fewer than four digits is not guessed at.
std::optional<int32_t> read_date(std::string_view text, bool* short_year) {
    const std::string t = rt::trim(text);
    int a = 0, b = 0, c = 0, na = 0, nb = 0, nc = 0;
    char s1 = 0, s2 = 0;
    size_t i = 0;
    auto number = [&](int& v, int& n) {
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && n < 5; ++i, ++n) v = v * 10 + (t[i] - '0');
    };
    number(a, na);
    if (i < t.size()) s1 = t[i++];
    number(b, nb);
    if (i < t.size()) s2 = t[i++];
    number(c, nc);
    if (i != t.size() || !na || !nb || !nc || s1 != s2 || (s1 != '/' && s1 != '-')) return std::nullopt;
    int month, day, year;
    if (s1 == '-' && na == 4) year = a, month = b, day = c;
    else if (s1 == '/' && na <= 2 && nb <= 2) month = a, day = b, year = c, *short_year = nc < 4;
    else return std::nullopt;
    if (*short_year || nc > 4 || year < 1801 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const int32_t d = rt::DATE(month, day, year);
    if (rt::MONTH(d) != month || rt::DAY(d) != day || rt::YEAR(d) != year) return std::nullopt;
    return d;
}

}  // namespace

ImportRun::ImportRun(const Member& m, std::vector<Pairing> pairings, ImportOptions options)
    : m_(m), pairings_(std::move(pairings)), opt_(options) {
    const fs::FileDecl& decl = data::file_decl(m.file);
    file_ = &data::access(m.file)->file();
    const FieldList& offered = field_list(m);
    for (size_t i = 0; i < pairings_.size(); ++i) {
        const fs::FieldDecl* f = record_field(decl, pairings_[i].target);
        targets_.push_back(f);
        kinds_.push_back(picture_kind(pairings_[i].picture));
        bool date = false;
        for (const auto& o : offered)
            if (o.name == pairings_[i].target) date = o.picture.size() > 1 && (o.picture[1] == 'd' || o.picture[1] == 'D');
        is_date_.push_back(date);
        sealed_.push_back(f && is_sealed(decl, *f));
        const int col = pairings_[i].column;
        if (!f || col < 1) continue;
        if (by_column_.size() <= size_t(col)) by_column_.resize(size_t(col) + 1);
        by_column_[size_t(col)].push_back(i);
    }
    match_ = record_field(decl, m.match_target);
    // A file numbered by its record number alone is numbered here, a batch at a time.
    for (size_t k = 0; k < decl.keys.size(); ++k) {
        const auto& kd = decl.keys[k];
        if (kd.auto_component == 1 && kd.components.size() == 1 && rt::equal_nocase(kd.components[0].field, "RECORDNO")) {
            auto_key_ = fs::Key{&decl, int(k)};
            record_no_ = record_field(decl, "RECORDNO");
        } else if (kd.auto_component > 0) {
            record_no_ = nullptr;
            break;
        }
    }
    if (auto k = data::find_key(m.match_key)) match_unique_ = !k->decl().dup;
    ledger_ = m.file == data::FileId::FINANCE;
    // Stock items added keep record 21 counting them, batch by batch.
    if (m.file == data::FileId::STOCK) stock_counted_ = ACCESS_TOTALINV->Open() == Level::Benign;
    counted_ = m.file == data::FileId::CUSTOMER ? totals::CustomerCount
               : m.file == data::FileId::VENDOR ? totals::VendorCount
                                                : 0;
}

void ImportRun::refuse(const std::string& why) {
    ++result_.refused;
    result_.problems.push_back("line " + std::to_string(exchange::csv::record_line()) + ": " + why);
}

// Every row taken back as the payment form's delete takes it back, and removed, in one
// transaction: the balances and amounts paid lose what the rows posted, or nothing changes.
bool ImportRun::empty_ledger() {
    std::vector<FinanceRecord> rows;
    abc::Transaction tx(nullptr, {file_, &INVOICE, &CUSTOMER});
    abc::Failure failure;
    if (tx) {
        fs::SET(*file_);
        while (fs::NEXT(*file_), !rt::ERRORCODE()) rows.push_back(FIN);
        rt::CLEARERROR();
        for (const auto& row : rows) {
            FIN = {};
            FIN.RECORDNO = row.RECORDNO;
            if (data::access(m_.file)->TryFetch(FIN_RecordNo_Key) != Level::Benign) {
                failure = abc::failure_of(data::access(m_.file));
                break;
            }
            if ((failure = abc::remove_current(data::access(m_.file))) || (failure = postings::customers::post_row_change(&row, nullptr)))
                break;
        }
    }
    if (tx && !failure && tx.commit()) return true;
    const int code = failure ? failure->code : rt::ERRORCODE();
    const std::string text = failure ? failure->text : rt::ERROR();
    tx.rollback();
    rt::MESSAGE("Error #" + std::to_string(code) + " - " + rt::CLIP(text), "Cannot EMPTY Target!", rt::Icon::Hand);
    result_.failed = true;
    return false;
}

// What the row in the buffer, just written, posts; `before` the row it replaced (nullptr: new).
// A row's change is its old one taken back and the new one posted. The invoice's own row (its
// charge, which its save writes) moves the balance alone, as its deletion does.
abc::Failure ImportRun::post_ledger_row(const FinanceRecord* before) {
    FinanceRecord row = FIN;
    if (before)
        if (auto f = postings::customers::post_row_change(before, nullptr)) return f;
    if (row.CheckInvoice) row.InitialBalance = 1;  // no payment of its invoice: the balance only
    return postings::customers::post_row_change(nullptr, &row);
}

bool ImportRun::start() {
    if (ledger_ && !ledger_files_open_) {
        ledger_files_open_ = true;
        ACCESS_INVOICE->Open();
        ACCESS_CUSTOMER->Open();
    }
    if (counted_ && !totals_open_) totals_open_ = ACCESS_TOTALINV->Open() == abc::Level::Benign;
    if (opt_.empty && ledger_) {
        if (!empty_ledger()) return false;
    } else if (opt_.empty) {
        fs::LOCK(*file_, 1);
        if (rt::ERRORCODE()) {
            rt::MESSAGE("Error #" + std::to_string(rt::ERRORCODE()) + " - " + rt::CLIP(rt::ERROR()),
                        "Cannot LOCK Target!", rt::Icon::Hand);
            result_.failed = true;
            return false;
        }
        fs::EMPTY(*file_);
        const int code = rt::ERRORCODE();
        const std::string text = rt::ERROR();
        fs::UNLOCK(*file_);
        if (code) {
            rt::MESSAGE("Error #" + std::to_string(code) + " - " + rt::CLIP(text), "Cannot EMPTY Target!",
                        rt::Icon::Hand);
            result_.failed = true;
            return false;
        }
    }
    IMPORTBASIC_RESETFILE(m_.code == 'S' ? 0 : 1);
    if (opt_.strip_header) IMPORTBASIC_NEXTRECORD();
    // A batch touches every index of the file: the file as the run can make it stays in memory
    // (what the comma file adds, counted twice for its indexes), or each batch writes pages out
    // before its commit and reads them back. Between 64 MB and 512 MB.
    if (cache_before_.empty()) cache_before_ = fs::SEND(*file_, "CACHE");
    std::error_code ec;
    const auto data_bytes = std::filesystem::file_size(file_->disk_path(), ec);
    const auto csv_bytes = std::filesystem::file_size(csv::file_path(), ec);
    const uint64_t want_kib = ((ec ? 0 : csv_bytes) * 2 + data_bytes) / 1024;
    fs::SEND(*file_, "CACHE=" + std::to_string(std::clamp<uint64_t>(want_kib, 65536, 524288)));
    rt::CLEARERROR();
    return have_line_ = read_line();
}

bool ImportRun::read_line() { return IMPORTBASIC_NEXTRECORD() != 0; }

// A blank customer number is made from the last name's first letter (or the company's first two)
// and the record's own number, which no other customer has had: numbers never repeat.
void ImportRun::customer_number() {
    if (!rt::CLIP(CUS.CustomerNo).empty()) return;
    std::string stem;
    if (!rt::CLIP(CUS.LName).empty()) stem = rt::UPPER(rt::SUB(CUS.LName, 1, 1));
    else if (!rt::CLIP(CUS.Company).empty()) stem = rt::UPPER(rt::SUB(CUS.Company, 1, 2));
    else return;
    const int digits = stem.size() == 1 ? 4 : 3;
    for (int64_t n = CUS.RECORDNO;; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(n));
        CUS.CustomerNo = stem + buf;
        if (!fs::DUPLICATE(CUS_CustomerNo_Key)) break;
    }
}

// The value of one field for one pairing into v, or why it cannot be stored exactly.
bool ImportRun::convert(size_t i, bool& converted, std::string& why, abc::FieldValue& v) {
    const auto& p = pairings_[i];
    const fs::FieldDecl& f = *targets_[i];
    const std::string& field = *field_;  // the reader's current field, converted in place below
    const char kind = kinds_[i];
    v.text = false;
    v.number = 0;
    if (is_date_[i] && kind != 'D' && !rt::blank(field)) {
        // A date column reads as a date whatever picture the column was guessed to have.
        bool short_year = false;
        if (auto d = read_date(field, &short_year)) {
            v.number = *d;
            return true;
        }
        if (short_year) {
            why = in_quotes(field) + " has no four-digit year; give the column a date picture (such as @D1) to read it";
            return false;
        }
        auto n = csv::number_text(field);
        if (!n || n->find_first_not_of("0123456789") != std::string::npos || std::strtod(n->c_str(), nullptr) > 3e6) {
            why = in_quotes(field) + " is not a date";
            return false;
        }
        v.number = std::strtod(n->c_str(), nullptr);
        return true;
    }
    if (kind != 'S' && kind != 'N' && !p.picture.empty() && !rt::blank(field) && !rt::try_deformat(field, p.picture)) {
        why = in_quotes(field) + " does not fit the picture " + p.picture;
        return false;
    }
    // Text and number pictures leave the field as it is: only the others convert it.
    if (!converted && kind != 'S' && kind != 'N') IMPORTBASIC_DEFORMATFIELD(p.picture);
    converted = true;
    const std::string& value = field;
    if (is_text(f.type)) {
        v.text = true;
        v.str.assign(value, 0, clipped_size(value));  // into the storage the last line's took
        // Bytes are at least as many as characters: only a long text needs counting.
        if (v.str.size() > text_capacity(f) && chars_of(v.str) > text_capacity(f)) {
            why = in_quotes(value) + " is longer than the field's " + std::to_string(text_capacity(f)) + " characters";
            return false;
        }
        return true;
    }
    // A plain decimal reads the same by the general rule: that one is for everything else.
    std::optional<double> exact = plain_decimal(value);
    if (!exact) {
        auto n = IMPORTBASIC_DEFORMATCOMMA();
        if (!n) {
            why = in_quotes(value) + " is not a number";
            return false;
        }
        exact = csv::exact_number(*n);
        if (!exact) {
            why = in_quotes(value) + " cannot be held exactly by the field";
            return false;
        }
    }
    v.number = *exact;
    if (is_integer(f.type) && (v.number != std::floor(v.number) || !fits(f.type, v.number))) {
        why = in_quotes(value) + " does not fit a whole-number field";
        return false;
    }
    return true;
}

ImportRun::Stored ImportRun::store_line() {
    if (!csv::record_problem().empty()) {
        refuse(csv::record_problem());
        return Stored::Refused;
    }
    const fs::FileDecl& decl = data::file_decl(m_.file);
    void* buf = file_->record();
    // Every column given, converted first: a line with a field that cannot be read is refused whole.
    std::vector<abc::FieldValue>& values = values_;
    std::vector<bool>& given = given_;
    values.resize(pairings_.size());
    given.assign(pairings_.size(), false);
    int match_at = -1;
    field_ = &csv::field();
    for (int col = 1;; ++col) {
        if (IMPORTBASIC_NEXTFIELD() == 0) break;
        if (size_t(col) >= by_column_.size()) break;  // no pairing further right
        bool converted = false;
        for (size_t i : by_column_[size_t(col)]) {
            if (sealed_[i] && field_->starts_with("*")) {
                // A number the export masked: the stored one stays (a new record's stays blank).
                result_.problems.push_back("line " + std::to_string(csv::record_line()) + ", column " +
                                           std::to_string(col) + " (" + pairings_[i].target +
                                           "): a masked number is not imported; the stored one is kept");
                ++result_.masked;
                continue;
            }
            std::string why;
            if (!convert(i, converted, why, values[i])) {
                refuse("column " + std::to_string(col) + " (" + pairings_[i].target + "): " + why);
                return Stored::Refused;
            }
            given[i] = true;
            if (targets_[i] == match_) match_at = int(i);
        }
    }
    abc::FileManager* fm = data::access(m_.file);
    bool found = false;
    if (opt_.update && match_at >= 0) {
        blank_record(decl, buf);
        abc::set_field(*match_, buf, values[size_t(match_at)]);
        const auto key = *data::find_key(m_.match_key);
        if (!match_unique_) {
            // A key others share finds one record only when it is the only one: never another's.
            fs::SET(*file_, key, key);
            int64_t same = 0;
            for (int i = 0; i < 2; ++i) {
                fs::NEXT(*file_);
                if (rt::ERRORCODE()) break;
                if (!abc::same_value(abc::get_field(*match_, buf), values[size_t(match_at)], true)) break;
                ++same;
            }
            if (rt::ERRORCODE() == rt::err::FileLocked) return Stored::Locked;
            blank_record(decl, buf);
            abc::set_field(*match_, buf, values[size_t(match_at)]);
            if (same > 1) {
                refuse(std::string(m_.match_target) + " " + in_quotes(values[size_t(match_at)].text
                                                                       ? values[size_t(match_at)].str
                                                                       : csv::plain_number(values[size_t(match_at)].number)) +
                       " matches more than one record; none was changed");
                return Stored::Refused;
            }
        }
        found = fm->TryFetch(key) == Level::Benign;
        if (!found && rt::ERRORCODE() == rt::err::FileLocked) return Stored::Locked;
    }
    std::optional<FinanceRecord> replaced;
    if (found && ledger_) replaced = FIN;
    const bool stock = m_.file == data::FileId::STOCK;
    std::optional<StockRecord> stock_before;
    if (found && stock) stock_before = *static_cast<const StockRecord*>(buf);
    if (!found) {
        // A new record starts with what its form would give it.
        blank_record(decl, buf);
        data::prime_new_record(m_.file);
    }
    for (size_t i = 0; i < pairings_.size(); ++i) {
        if (!given[i]) continue;
        if (values[i].text && is_text(targets_[i]->type))
            static_cast<std::string*>(targets_[i]->address(buf))->swap(values[i].str);  // fits: checked
        else
            abc::set_field(*targets_[i], buf, values[i]);
    }
    // A file that states the opening figure (one this system exported) keeps what it states.
    bool states_opening = false;
    for (size_t i = 0; i < pairings_.size(); ++i)
        states_opening = states_opening || (given[i] && rt::equal_nocase(targets_[i]->name, "OpeningKept"));
    if (stock && !states_opening) {
        auto& item = *static_cast<StockRecord*>(buf);
        // A new number may have movements already (lines that named it before stock knew it,
        // kits on hand holding it): read once a run, at the first new item, not line by line.
        double moved = 0;
        if (!stock_before) {
            if (!movements_) movements_ = postings::inventory::movements_for_import();
            const auto it = movements_->find(rt::UPPER(rt::CLIP(item.StockNo)));
            if (it != movements_->end()) moved = it->second;
        }
        if (postings::inventory::import_figures(item, stock_before ? &*stock_before : nullptr, moved))
            result_.problems.push_back("line " + std::to_string(csv::record_line()) + ": the on hand of " +
                                       rt::CLIP(item.StockNo) + " is its serial numbers in stock (" +
                                       csv::plain_number(item.AmountInStock) + "); kept");
    }
    bool ok;
    if (found) {
        ok = fm->TryUpdate() == Level::Benign;
        if (ok) ++result_.updated;
    } else if (record_no_) {
        // The next record number, drawn once per batch: the batch's transaction keeps other
        // stations from adding meanwhile.
        abc::FieldValue n;
        n.number = double(next_no_);
        abc::set_field(*record_no_, buf, n);
        if (m_.code == 'C') customer_number();
        fs::ADD(*file_);
        ok = !rt::ERRORCODE();
        if (ok) {
            ++next_no_;
            ++result_.inserted;
        }
    } else {
        ok = fm->TryInsert() == Level::Benign;
        if (ok) ++result_.inserted;
    }
    if (!ok) {
        if (rt::ERRORCODE() == rt::err::FileLocked) return Stored::Locked;
        refuse("not stored: " + rt::CLIP(rt::ERROR()));
        return Stored::Refused;
    }
    // A kit's on hand typed over: its components give or take back what the kits hold, as on
    // the stock form.
    if (stock && !states_opening)
        if (auto f = postings::inventory::import_components(stock_before ? &*stock_before : nullptr,
                                                            *static_cast<const StockRecord*>(buf),
                                                            movements_ ? &*movements_ : nullptr)) {
            if (f->code == rt::err::FileLocked) return Stored::Locked;
            lose_batch("line " + std::to_string(csv::record_line()) + ": not posted: " + rt::CLIP(f->text));
            return Stored::Failed;
        }
    if (ledger_)
        if (auto f = post_ledger_row(replaced ? &*replaced : nullptr)) {
            // Written but not posted: the batch cannot stand.
            if (f->code == rt::err::FileLocked) return Stored::Locked;
            lose_batch("line " + std::to_string(csv::record_line()) + ": not posted: " + rt::CLIP(f->text));
            return Stored::Failed;
        }
    return Stored::Stored;
}

// The open batch rolled back and the run stopped: its stored lines are listed as not stored.
void ImportRun::lose_batch(const std::string& why) {
    if (tx_) tx_->rollback();
    tx_.reset();
    result_.problems.push_back(why);
    for (const auto& l : batch_lines_)
        if (l.stored) result_.problems.push_back("line " + std::to_string(l.number) + ": not stored: its batch was taken back");
    result_.refused += std::count_if(batch_lines_.begin(), batch_lines_.end(), [](auto& l) { return l.stored; }) + 1;
    result_.inserted = batch_inserted_;
    result_.updated = batch_updated_;
    result_.failed = true;
}

bool ImportRun::begin_batch() {
    tx_ = ledger_ ? std::make_unique<abc::Transaction>(nullptr, std::initializer_list<fs::File*>{file_, &INVOICE, &CUSTOMER})
          : stock_counted_ || counted_
              ? std::make_unique<abc::Transaction>(nullptr, std::initializer_list<fs::File*>{file_, &TOTALINV})
              : std::make_unique<abc::Transaction>(nullptr, std::initializer_list<fs::File*>{file_});
    if (!*tx_) {
        tx_.reset();
        if (rt::ERRORCODE() == rt::err::FileLocked) return false;  // the caller waits and tries again
        result_.failed = true;
        result_.problems.push_back("the file could not be written: " + rt::CLIP(rt::ERROR()));
        return false;
    }
    batch_inserted_ = result_.inserted;
    batch_updated_ = result_.updated;
    batch_refused_ = result_.refused;
    batch_problems_ = result_.problems.size();
    batch_masked_ = result_.masked;
    batch_lines_.clear();
    if (record_no_) {
        // The highest record number now, read inside the transaction.
        void* buf = file_->record();
        RecordCopy keep(file_->decl(), buf);
        fs::SET(*file_, *auto_key_);
        fs::PREVIOUS(*file_);
        next_no_ = rt::ERRORCODE() ? 1 : int64_t(abc::get_field(*record_no_, buf).number) + 1;
        rt::CLEARERROR();
        keep.restore(buf);
    }
    return true;
}

// Takes the open batch back as if it had not been read: its lines are read again, then the line
// read after them (unless it is in the batch already), then what was left to read again before.
void ImportRun::undo_batch(bool current_in_batch) {
    if (tx_) tx_->rollback();
    tx_.reset();
    result_.inserted = batch_inserted_;
    result_.updated = batch_updated_;
    result_.refused = batch_refused_;
    result_.problems.resize(batch_problems_);
    result_.masked = batch_masked_;
    std::vector<BatchLine> again = std::move(batch_lines_);
    batch_lines_.clear();
    if (!current_in_batch && have_line_)
        again.push_back({csv::record_text(), csv::record_line(), csv::record_problem(), false});
    for (size_t k = replay_at_; k < replay_.size(); ++k) again.push_back(std::move(replay_[k]));
    replay_ = std::move(again);
    replay_at_ = 0;
    have_line_ = next_line();
}

bool ImportRun::end_batch() {
    if (!tx_) return true;
    // The running total that counts the file's records counts what the batch added.
    const bool counted = (!counted_ || !postings::store_count(counted_, m_.file)) &&
                         (!stock_counted_ || !postings::inventory::count_stock());
    const bool ok = counted && tx_->commit();
    if (ok) {
        tx_.reset();
        batch_lines_.clear();
        return true;
    }
    if (rt::ERRORCODE() == rt::err::FileLocked && !result_.cancelled) return false;  // waited for and tried again
    tx_.reset();
    // Nothing of the batch was written: its lines are listed as not stored.
    const std::string why = rt::CLIP(rt::ERROR());
    for (const auto& l : batch_lines_)
        if (l.stored) result_.problems.push_back("line " + std::to_string(l.number) + ": not stored: " + why);
    result_.inserted = batch_inserted_;
    result_.updated = batch_updated_;
    result_.refused += std::count_if(batch_lines_.begin(), batch_lines_.end(), [](auto& l) { return l.stored; });
    result_.failed = true;
    return false;
}

// The next line: one of a batch read again after a lock, else the file's next.
bool ImportRun::next_line() {
    if (replay_at_ < replay_.size()) {
        const auto& l = replay_[replay_at_++];
        csv::replay_record(l.text, l.number, l.problem);
        return true;
    }
    replay_.clear();
    replay_at_ = 0;
    return read_line();
}

void ImportRun::cancel() {
    result_.cancelled = true;
    if (tx_ && !end_batch() && tx_) undo_batch(false);  // the commit found the file locked
}

// Another station holds the file: the batch is taken back and read again after a pause; the
// person can cancel meanwhile. Gives up (the run fails) only after opt_.lock_wait_seconds.
bool ImportRun::wait_for_lock(bool current_in_batch) {
    const auto now = std::chrono::steady_clock::now();
    if (!waiting_since_) waiting_since_ = now;
    if (now - *waiting_since_ > std::chrono::seconds(opt_.lock_wait_seconds)) {
        if (tx_) undo_batch(current_in_batch);
        result_.failed = true;
        result_.problems.push_back("the file stayed locked by another station for " +
                                   std::to_string(opt_.lock_wait_seconds) + " seconds; the lines from line " +
                                   std::to_string(csv::record_line()) + " on were not imported");
        return false;
    }
    if (tx_) undo_batch(current_in_batch);
    ++result_.lock_waits;
    resume_at_ = now + std::chrono::milliseconds(opt_.lock_pause_ms);
    return true;
}

bool ImportRun::step(int lines) {
    if (result_.failed || result_.cancelled) return false;
    if (resume_at_ && std::chrono::steady_clock::now() < *resume_at_) return true;
    resume_at_.reset();
    if (!have_line_ && !tx_) return false;
    for (int i = 0; i < lines && have_line_; ++i) {
        if (!tx_ && !begin_batch()) return !result_.failed && wait_for_lock(false);
        const Stored s = store_line();
        if (s == Stored::Failed) return false;
        batch_lines_.push_back({csv::record_text(), csv::record_line(), csv::record_problem(), s == Stored::Stored});
        if (s == Stored::Locked) return wait_for_lock(true);
        have_line_ = next_line();
        if (int(batch_lines_.size()) >= opt_.batch || !have_line_) {
            if (!end_batch()) return !result_.failed && wait_for_lock(false);
            waiting_since_.reset();
        }
    }
    if (!have_line_) {
        if (tx_ && !end_batch()) return !result_.failed && wait_for_lock(false);
        return false;
    }
    return true;
}

ImportRun::~ImportRun() {
    if (tx_ && !end_batch() && tx_) undo_batch(false);
    if (!cache_before_.empty() && file_->is_open()) fs::SEND(*file_, "CACHE=" + cache_before_);
    if (ledger_files_open_) {
        ACCESS_CUSTOMER->Close();
        ACCESS_INVOICE->Close();
    }
    if (stock_counted_) ACCESS_TOTALINV->Close();
    if (totals_open_) ACCESS_TOTALINV->Close();
}

std::string ImportRun::summary(size_t max_lines) const {
    std::string s = std::to_string(result_.inserted) + " record(s) added, " + std::to_string(result_.updated) +
                    " updated, " + std::to_string(result_.refused) + " line(s) not imported.";
    if (!csv::blank_lines().empty()) {
        s += "|" + std::to_string(csv::blank_lines().size()) + " empty line(s) passed over (line";
        size_t shown = 0;
        for (int64_t n : csv::blank_lines()) {
            if (shown++ == max_lines) {
                s += " ...";
                break;
            }
            s += (shown == 1 ? " " : ", ") + std::to_string(n);
        }
        s += ").";
    }
    size_t n = 0;
    for (const auto& p : result_.problems) {
        if (n++ == max_lines) {
            s += "|... and " + std::to_string(result_.problems.size() - max_lines) + " more.";
            break;
        }
        s += "|" + p;
    }
    return s;
}

// ---- Export --------------------------------------------------------------------------------

ExportRun::ExportRun(fs::File& file, const fs::Key* key, FieldList fields, bool header, bool clear_credentials)
    : file_(file), key_(key), fields_(std::move(fields)), header_(header) {
    for (const auto& f : fields_) {
        prepared_.push_back(csv::prepare(record_field(file.decl(), f.name), f.picture));
        auto& p = prepared_.back();
        p.mask = p.field && !clear_credentials && is_sealed(file.decl(), *p.field);
        masked_ = masked_ || p.mask;
    }
}

bool ExportRun::start() {
    total_ = fs::RECORDS(file_);
    if (header_) {
        EXPORTBASIC_CLEARRECORD();
        for (const auto& f : fields_) EXPORTBASIC_APPENDFIELD(f.name, "@s50", 1);
        if (!EXPORTBASIC_ADDRECORD()) {
            failed_ = true;
            return false;
        }
    }
    if (key_) {
        fs::SET(file_, *key_);
    } else {
        fs::SET(file_);
        phase_ = 1;
    }
    return true;
}

bool ExportRun::key_blank() const {
    if (!key_) return true;
    for (const auto& c : key_->decl().components) {
        const fs::FieldDecl* f = record_field(file_.decl(), c.field);
        if (!f) continue;
        abc::FieldValue v = abc::get_field(*f, file_.record());
        if (v.text ? !rt::CLIP(v.str).empty() : v.number != 0) return false;
    }
    return true;
}

bool ExportRun::next_record() {
    for (;;) {
        fs::NEXT(file_);
        if (!rt::ERRORCODE()) {
            // The second pass takes only what the key's walk could not see.
            if (phase_ == 1 && key_ && !key_blank()) continue;
            return true;
        }
        if (phase_ == 0 && key_->decl().opt && fs::RECORDS(*key_) < total_) {
            phase_ = 1;
            fs::SET(file_);
            continue;
        }
        phase_ = 2;
        return false;
    }
}

bool ExportRun::step(int records) {
    if (failed_ || cancelled_ || phase_ == 2) return false;
    for (int i = 0; i < records; ++i) {
        if (!next_record()) return false;
        EXPORTBASIC_CLEARRECORD();
        csv::append_prepared(prepared_, file_.record());
        if (!EXPORTBASIC_ADDRECORD()) {
            failed_ = true;
            return false;
        }
        ++written_;
    }
    return true;
}

int ExportRun::percent() const {
    if (total_ <= 0) return 100;
    return int(std::min<int64_t>(100, written_ * 100 / total_));
}

}  // namespace exchange
