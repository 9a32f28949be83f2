#include <cmath>
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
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

std::string quoted(std::string_view s) {
    std::string t(s.substr(0, std::min<size_t>(s.size(), 40)));
    return "\"" + t + (s.size() > 40 ? "...\"" : "\"");
}

char picture_kind(const std::string& p) {
    return p.size() >= 2 && p[0] == '@' ? char(std::toupper(static_cast<unsigned char>(p[1]))) : 0;
}

}  // namespace

// ---- Import --------------------------------------------------------------------------------

ImportRun::ImportRun(const Member& m, std::vector<Pairing> pairings, ImportOptions options)
    : m_(m), pairings_(std::move(pairings)), opt_(options) {
    const fs::FileDecl& decl = data::file_decl(m.file);
    file_ = &data::access(m.file)->file();
    for (size_t i = 0; i < pairings_.size(); ++i) {
        targets_.push_back(record_field(decl, pairings_[i].target));
        const int col = pairings_[i].column;
        if (!targets_.back() || col < 1) continue;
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
}

void ImportRun::refuse(const std::string& why) {
    ++result_.refused;
    result_.problems.push_back("line " + std::to_string(exchange::csv::record_line()) + ": " + why);
}

bool ImportRun::start() {
    if (opt_.empty) {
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

bool ImportRun::store_line(std::vector<std::string>& stored_lines) {
    const fs::FileDecl& decl = data::file_decl(m_.file);
    void* buf = file_->record();
    // Every column given, converted first: a line with a field that cannot be read is refused whole.
    std::vector<abc::FieldValue> values(pairings_.size());
    std::vector<bool> given(pairings_.size(), false);
    int match_at = -1;
    for (int col = 1;; ++col) {
        if (IMPORTBASIC_NEXTFIELD() == 0) break;
        if (size_t(col) >= by_column_.size()) break;  // no pairing further right
        bool converted = false;
        for (size_t i : by_column_[size_t(col)]) {
            const auto& p = pairings_[i];
            const fs::FieldDecl& f = *targets_[i];
            const std::string& field = G::ImportExport_Field;
            auto where = [&] { return "column " + std::to_string(col) + " (" + p.target + ")"; };
            const char kind = picture_kind(p.picture);
            if (kind != 'S' && kind != 'N' && !p.picture.empty() && !rt::trim(field).empty() &&
                !rt::try_deformat(field, p.picture)) {
                refuse(where() + ": " + quoted(field) + " does not fit the picture " + p.picture);
                return false;
            }
            if (!converted) IMPORTBASIC_DEFORMATFIELD(p.picture);
            converted = true;
            abc::FieldValue v;
            if (is_text(f.type)) {
                v.text = true;
                v.str = rt::CLIP(std::string(G::ImportExport_Field));
            } else {
                auto n = IMPORTBASIC_DEFORMATCOMMA();
                if (!n) {
                    refuse(where() + ": " + quoted(field) + " is not a number");
                    return false;
                }
                v.number = n->empty() ? 0 : std::strtod(n->c_str(), nullptr);
                if (is_integer(f.type) && (v.number != std::floor(v.number) || !fits(f.type, v.number))) {
                    refuse(where() + ": " + quoted(field) + " does not fit a whole-number field");
                    return false;
                }
            }
            values[i] = std::move(v);
            given[i] = true;
            if (targets_[i] == match_) match_at = int(i);
        }
    }
    abc::FileManager* fm = data::access(m_.file);
    bool found = false;
    if (opt_.update && match_at >= 0) {
        decl.clear_record(buf);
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
            decl.clear_record(buf);
            abc::set_field(*match_, buf, values[size_t(match_at)]);
            if (same > 1) {
                refuse(std::string(m_.match_target) + " " + quoted(values[size_t(match_at)].text
                                                                       ? values[size_t(match_at)].str
                                                                       : csv::plain_number(values[size_t(match_at)].number)) +
                       " matches more than one record; none was changed");
                return false;
            }
        }
        found = fm->TryFetch(key) == Level::Benign;
    }
    if (!found) decl.clear_record(buf);
    for (size_t i = 0; i < pairings_.size(); ++i)
        if (given[i]) abc::set_field(*targets_[i], buf, values[i]);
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
        refuse("not stored: " + rt::CLIP(rt::ERROR()));
        return false;
    }
    stored_lines.push_back("line " + std::to_string(csv::record_line()));
    return true;
}

bool ImportRun::begin_batch() {
    tx_ = std::make_unique<abc::Transaction>(nullptr, std::initializer_list<fs::File*>{file_});
    if (!*tx_) {
        tx_.reset();
        result_.failed = true;
        result_.problems.push_back("the file could not be written: " + rt::CLIP(rt::ERROR()));
        return false;
    }
    batch_inserted_ = result_.inserted;
    batch_updated_ = result_.updated;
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

bool ImportRun::end_batch() {
    if (!tx_) return true;
    const bool ok = tx_->commit();
    tx_.reset();
    if (ok) return true;
    // Nothing of the batch was written: its lines are listed as not stored.
    const std::string why = rt::CLIP(rt::ERROR());
    for (const auto& l : batch_lines_) result_.problems.push_back(l + ": not stored: " + why);
    result_.refused += int64_t(batch_lines_.size());
    result_.inserted = batch_inserted_;
    result_.updated = batch_updated_;
    result_.failed = true;
    return false;
}

void ImportRun::cancel() {
    result_.cancelled = true;
    end_batch();  // what was stored stays
}

bool ImportRun::step(int lines) {
    if (!have_line_ || result_.failed || result_.cancelled) return false;
    for (int i = 0; i < lines && have_line_; ++i) {
        if (!tx_ && !begin_batch()) return false;
        store_line(batch_lines_);
        have_line_ = read_line();
        if ((int(batch_lines_.size()) >= opt_.batch || !have_line_) && !end_batch()) return false;
    }
    if (!have_line_) {
        end_batch();
        return false;
    }
    return true;
}

ImportRun::~ImportRun() { end_batch(); }

std::string ImportRun::summary(size_t max_lines) const {
    std::string s = std::to_string(result_.inserted) + " record(s) added, " + std::to_string(result_.updated) +
                    " updated, " + std::to_string(result_.refused) + " line(s) not imported.";
    if (!csv::blank_lines().empty())
        s += "|" + std::to_string(csv::blank_lines().size()) + " empty line(s) passed over.";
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

ExportRun::ExportRun(fs::File& file, const fs::Key* key, FieldList fields, bool header)
    : file_(file), key_(key), fields_(std::move(fields)), header_(header) {
    for (const auto& f : fields_) prepared_.push_back(csv::prepare(record_field(file.decl(), f.name), f.picture));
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
