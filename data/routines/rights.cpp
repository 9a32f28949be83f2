/*
 * Answers rights questions for windows and reports: from the access control's keys and lists, from
 * a count of the records in the data files, and by masking an ID number to suit an answer fetched
 * earlier.
 */
#include "data/routines/rights.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"

namespace data {

bool may_use(std::string_view key) {
    if (security::may_open(key)) return true;
    GLOBALRESPONSE = abc::Response::Cancelled;
    return false;
}

bool holds_company_data() {
    namespace fs = rt::file;
    for (const auto& e : all_files()) {
        const std::string& label = e.decl->label;
        if (label == "SETUP" || label == "SETREP" || label == "SHIPPING" || label == "TOTALINV" ||
            label == "TEMPFILE" || label == "TAGSET_" || label == "TAGFILE_" || label == "TAGFILEPOS_")
            continue;
        fs::File& f = e.file();
        if (!fs::EXISTS(f)) continue;
        // A file found open stays open, since its user may still be working in it; only one opened
        // here is closed.
        const bool was_open = f.is_open();
        if (!was_open) {
            fs::OPEN(f, fs::mode::ReadOnly | fs::mode::DenyNone);
            if (rt::ERRORCODE()) return true;
        }
        const int64_t records = fs::RECORDS(f);
        if (!was_open) fs::CLOSE(f);
        if (records != 0) return true;
    }
    return false;
}

bool may_see_personal_id() { return security::allowed("Brw:SalesPerson", 2); }

std::string shown_personal_id(const std::string& id, bool may_see) {
    std::string v = rt::CLIP(id);
    if (may_see) return v;
    int keep = 4;
    // Going from the end, the first four characters that are no blank or dash stay: "123-45-6789"
    // becomes "***-**-6789", and a shorter "12-34" stays whole.
    for (size_t i = v.size(); i-- > 0;) {
        if (v[i] == ' ' || v[i] == '-') continue;
        if (keep > 0) --keep;
        else v[i] = '*';
    }
    return v;
}

}  // namespace data
