#pragma once
// The clerk's whole-folder work from the Utilities menu (included by clerk.h; members of
// clerk::Clerk): a backup and the restore of it, the year-end closeout, an export to a comma file
// and its import back, and `convert` run on the folder between sessions. Each wants the folder
// to itself, so none is made at two stations.
//
// The model: a backup keeps a copy of the clerk's books as they stand (the model, and what the
// clerk knows of every document), and a restore of that backup puts them back. A closeout keeps
// every balance, the on hand, the serial numbers sold and the check book; it removes the
// documents dated up to its cut-off, their lines and ledger rows, and the expenses: the money
// received and paid out is then what the rows left on file pay, and what the vendor is owed
// is carried as its opening balance. New numbers go to the invoices left that do not recur, in
// the order of their numbers (those an order made first: they bear no cycle text); a recurring
// invoice keeps its number. An import changes what its file says: an item's on hand typed over
// in the file is the item's on hand after it. `convert` changes none of the figures the model
// holds, also when it gives an aged stock file its opening figures back.
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "routines/exchange/fields.h"
#include "tests/support/posting_coverage.h"
#include "tests/walk/walk_coverage.h"

namespace clerk {

// convert's own report read: it names what its check of the converted folder found (on again
// since the check runs once convert let go of the files it held).
inline constexpr bool kConvertReportRead = true;

// How long a whole-folder run may take on a loaded machine (an archive written and read back,
// a folder checked).
inline constexpr std::chrono::seconds kLongWait{180};

// Presses the button that starts a long run in `w` and waits for the run to end, every box it
// shows answered: true once the window has closed, false (failure said) when it did not.
inline bool Clerk::long_run(Driven& w, const std::string& control, const std::map<std::string, int>& prefer) {
    const auto kept = ui_->timeout;
    ui_->timeout = kLongWait;
    struct Back {
        Headless* ui;
        std::chrono::milliseconds t;
        ~Back() { ui->timeout = t; }
    } back{ui_.get(), kept};
    const size_t told = last_messages_.size();
    if (!press(w, control, prefer)) return false;
    // A run that ends with the window left open (refused, or answered No) says so in a box first;
    // a box answered with no run's window opened since, and the window then open and waiting
    // for the clerk for a second, is such an end. Without a box the clerk waits for the window
    // to close.
    bool boxed = last_messages_.size() > told;
    const auto until = std::chrono::steady_clock::now() + kLongWait;
    while (std::chrono::steady_clock::now() < until) {
        const size_t before = last_messages_.size();
        if (!answer_boxes(prefer)) return false;
        boxed = boxed || last_messages_.size() > before;
        const auto shown = w.snapshot();
        if (!shown) return true;
        bool others = false;
        for (const auto& s : ui_->windows()) others = others || s->id != shown->id;
        if (others) boxed = false;
        if (boxed && !others && ui_->wait_settled(shown->thread, 0, std::chrono::milliseconds(100)) &&
            !ui_->wait_message("", std::chrono::seconds(1)) && w.is_open() && ui_->windows().size() == 1 &&
            ui_->wait_settled(shown->thread, 0, std::chrono::milliseconds(0)))
            return true;
        ui_->wait_message("", std::chrono::milliseconds(100));
    }
    return fail("the run of " + w.caption() + " did not end");
}

// What the product's own check of the folder said in the boxes the run showed: "" when it found
// nothing (or did not run), else its words.
inline std::string check_said(const std::vector<std::string>& messages) {
    for (const auto& m : messages)
        if (m.find("The data folder check found") != std::string::npos) return m;
    return {};
}

// ---- backup and restore ----

inline bool Clerk::backup() {
    if (two_stations) return true;
    auto w = open_menu("WIN:ARCHIVEBACKUPDATAFILE", "Backup Data Files...");
    if (!w || !answer_boxes()) return false;
    const std::string name = rt::CLIP(w.text("?TARGETARCHIVE"));
    if (chance(10)) {
        said("(the clerk gives the backup up)");
        if (!press(w, "?CANCEL")) return false;
        return ui_->wait_closed(w, kWait) || fail("the backup window did not close on Cancel");
    }
    last_notices_.clear();
    last_messages_.clear();
    if (!long_run(w, "?STARTBUTTON", {})) return false;
    if (w.is_open()) {
        std::string why;
        for (const auto& m : last_messages_) why += " " + m;
        return fail("the backup of a sound folder was refused:" + why);
    }
    auto books = std::make_shared<Clerk>(*this);
    books->at_backup_.reset();
    books->lines.clear();
    at_backup_ = std::move(books);
    backup_name_ = name;
    said("(the clerk keeps " + name + ")");
    return true;
}

// The last backup put back: its name typed (or kept where the window offers it), "Do you wish
// to Restore all Data Files?" answered by the draw (No restores nothing).
inline bool Clerk::restore() {
    if (two_stations || !at_backup_) return true;
    auto w = open_menu("WIN:ARCHIVERESTOREDATAFILE", "Restore Data Files...");
    if (!w || !answer_boxes()) return false;
    if ((rt::CLIP(w.text("?ZIPARCHIVENAME")) != backup_name_ || chance(30)) &&
        !type(w, "?ZIPARCHIVENAME", backup_name_))
        return false;
    const bool yes = chance(85);
    last_messages_.clear();
    if (!long_run(w, "?STARTBUTTON", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    if (!yes) {
        said("(nothing restored)");
        if (!w.is_open()) return fail("the restore window closed though the clerk answered No");
        if (!press(w, "?CANCEL")) return false;
        return ui_->wait_closed(w, kWait) || fail("the restore window did not close on Cancel");
    }
    if (w.is_open()) {
        std::string why;
        for (const auto& m : last_messages_) why += " " + m;
        return fail("the restore of the clerk's own backup was refused:" + why);
    }
    if (const std::string said = check_said(last_messages_); !said.empty())
        return fail("the restore's check of the folder it put back: " + said);
    // The books go back to the backup's; what the clerk did since stays in its lines.
    Clerk back = *at_backup_;
    back.lines = std::move(lines);
    back.failure = failure;
    back.two_stations = two_stations;
    back.at_backup_ = at_backup_;
    back.backup_name_ = backup_name_;
    *this = std::move(back);
    said("(the books as at the backup)");
    return true;
}

// ---- the year-end closeout ----

// The numbers of the invoices that recur, as the list's Recurring tab shows them (quotes and
// void ones too): a closeout leaves their numbers as they are, and keeps them when asked to.
inline bool Clerk::recurring_listed(std::set<int32_t>& out) {
    auto browse = open_invoices();
    if (!browse) return false;
    note(browse, "?TAB14", "choose tab");
    if (!browse.choose_tab("?TAB14") || !answer_boxes()) return fail("could not choose the Recurring tab of the invoices");
    if (!tall(browse)) return false;
    for (const char* header : {"Inv #", "Quote #"})
        for (int32_t no : listed(browse, header)) out.insert(no);
    // Back on the first tab: the list opens next on the tab it was left on.
    note(browse, "?TAB1", "choose tab");
    if (!browse.choose_tab("?TAB1") || !answer_boxes()) return fail("could not choose the first tab of the invoices");
    note(browse, "", "close");
    browse.close();
    return (ui_->wait_closed(browse, kWait) && rt::wait_all_threads(kWait)) || fail("the invoice list did not close");
}

// After a closeout the clerk reads the invoice list again: each of its invoices that the list
// shows (not a quote, nor one paid and hidden) is there under the number the clerk expects, of
// its customer.
inline bool Clerk::invoices_as_known() {
    auto browse = open_invoices();
    if (!browse || !tall(browse)) return false;
    const auto numbers = listed(browse, "Inv #");
    const auto customers = listed_text(browse, {"Cust #"});
    note(browse, "", "close");
    browse.close();
    if (!ui_->wait_closed(browse, kWait) || !rt::wait_all_threads(kWait)) return fail("the invoice list did not close");
    std::map<int32_t, std::string> shown;
    for (size_t i = 0; i < numbers.size() && i < customers.size(); ++i) shown[numbers[i]] = customers[i];
    for (const auto& [no, inv] : invoices_) {
        if (inv.quote) continue;
        const auto it = shown.find(no);
        if (it == shown.end()) {
            if (inv.total - paid(inv) > 0) return fail("after the closeout invoice " + std::to_string(no) + " is not listed");
            continue;
        }
        if (!rt::equal_nocase(it->second, inv.customer))
            return fail("after the closeout invoice " + std::to_string(no) + " is listed for customer " + it->second +
                        ", the clerk's is " + inv.customer + "'s");
    }
    return true;
}

// A cut-off of today closes every document the clerk made (all are dated today or days back);
// one long ago closes none of them, and new numbers then go to every invoice that does not
// recur. The recurring ones keep their numbers, so new numbers that would reach one of them
// are refused (the clerk expects which, and then gives the window up).
inline bool Clerk::closeout() {
    if (two_stations) return true;
    if (!kCloseoutBesideRecurring && saved_recurring_) return true;
    std::set<int32_t> recurring;
    if (!recurring_listed(recurring)) return false;
    auto w = open_menu("WIN:EOFY", "End of Year File Closeout...");
    if (!w || !answer_boxes()) return false;
    const bool all = chance(60);
    const int32_t cut_off = all ? rt::TODAY() : rt::TODAY() - 400;
    const auto date = w.find("?GLO:ENDDATE");
    if (!date) return fail("the closeout shows no cut-off date");
    if (!type(w, "?GLO:ENDDATE", rt::trim(rt::FORMAT(double(cut_off), date->picture.empty() ? "@d2" : date->picture))))
        return false;
    const bool renumber = chance(50);
    const int32_t first = renumber ? int32_t(chance(50) ? 1 : 1 + rng_() % 900) : 0;
    if (renumber) {
        if (!check(w, "?STARTNEWINVOICENUMBERS", true)) return false;
        if (!type(w, "?GLO:INVOICENO", std::to_string(first))) return false;
    }
    const bool save_recurring = chance(30);
    if (save_recurring && !check(w, "?SAVEREINVOICING", true)) return false;
    if (chance(5)) {
        said("(the clerk gives the closeout up)");
        if (!press(w, "?CANCELBUTTON")) return false;
        return ui_->wait_closed(w, kWait) || fail("the closeout window did not close on Cancel");
    }
    // What stays gets the new numbers: the invoices after the cut-off that do not recur (none
    // of the clerk's with a cut-off of today); a recurring one that stays keeps its own.
    int32_t renumbered = 0, clash = 0;
    if (renumber) {
        std::set<int32_t> stays;  // the back-order runs' deliveries are renumbered too
        for (const auto& [no, inv] : invoices_)
            if (!recurring.count(no)) stays.insert(no);
        for (const auto& [no, d] : deliveries_) stays.insert(no);
        stays.insert(voided_deliveries_.begin(), voided_deliveries_.end());
        if (!all) renumbered = static_cast<int32_t>(stays.size());
        for (int32_t no : recurring)
            if ((!all || save_recurring) && no >= first && no < first + renumbered && (!clash || no < clash)) clash = no;
    }
    last_messages_.clear();
    if (!long_run(w, "?OKBUTTON", {{"End of Year File Closeout...", 1}})) return false;
    if (w.is_open()) {
        std::string why;
        for (const auto& m : last_messages_) why += " " + m;
        const std::string expected = "Invoice " + std::to_string(clash) + " keeps its number";
        if (!clash || why.find(expected) == std::string::npos) return fail("the closeout was refused:" + why);
        said("(refused: the new numbers would reach recurring invoice " + std::to_string(clash) + ")");
        if (!press(w, "?CANCELBUTTON")) return false;
        return ui_->wait_closed(w, kWait) || fail("the closeout window did not close on Cancel");
    }
    if (clash) return fail("the closeout gave new numbers up to recurring invoice " + std::to_string(clash));
    closed_out(all, renumber, first, save_recurring ? recurring : std::set<int32_t>{}, recurring);
    if (const std::string said = check_said(last_messages_); !said.empty())
        return fail("the closeout's check of the closed folder: " + said);
    return invoices_as_known();
}

// The books after a closeout: with `everything` (a cut-off of today) every document, ledger row
// and expense the clerk made is gone, the balances carried, but for the recurring invoices in
// `saved` (kept, their rows, payments and serial numbers with them); new numbers go to what is
// left that does not recur (`recurring` keep theirs).
inline void Clerk::closed_out(bool everything, bool renumber, int32_t first_number, const std::set<int32_t>& saved,
                              const std::set<int32_t>& recurring) {
    if (everything) {
        said("(every document closed out, the balances carried)");
        // The ledgers are carried only where their documents were on file: the customers' with
        // invoices or memos, the vendor's with orders; else their rows stay as they were.
        // (Invoices the clerk no longer knows as its own count: the recurring ones kept, the
        // back-order runs' deliveries, voided ones too.)
        const bool customers = !invoices_.empty() || !memos_.empty() || !kept_recurring_.empty() ||
                               !deliveries_.empty() || !voided_deliveries_.empty(),
                   vendor = !orders_.empty();
        // A recurring invoice saved stays as it was, flagged kept by the closeout: the clerk
        // leaves it to the runs, as one it does not know, and its payment rows stay on file. One
        // an earlier closeout kept stays again when saved (it is on the Recurring tab), else goes.
        std::map<int32_t, KeptRecurring> still;
        for (const auto& [no, k] : kept_recurring_)
            if (saved.count(no)) still[no] = k;
        for (const auto& [no, inv] : invoices_)
            if (saved.count(no)) still[no] = {inv.customer, inv.quote || inv.voided ? 0 : paid(inv)};
        kept_recurring_ = std::move(still);
        std::map<std::string, Cents> kept_paid;
        for (const auto& [no, k] : kept_recurring_) kept_paid[k.customer] += k.paid;
        invoices_.clear();
        memos_.clear();
        // A number sold stays sold, to no invoice the clerk knows.
        for (auto& [serial, owner] : serial_owner_)
            if (owner != 0) owner = -1;
        const Cents owed = model.vendor_balance[Firm::kVendor];
        orders_.clear();
        if (vendor) paid_on_account_ = -owed;  // the opening balance row
        // The ledgers carried, the payment rows the clerk made there are gone.
        if (vendor) vendor_rows_.clear();
        std::erase_if(vendor_rows_, [](const VendorPaid& r) { return r.order != 0; });
        // Those left stay on the ledger, but the expenses they recorded went with the year.
        for (auto& r : vendor_rows_) r.expense = false;
        if (customers) on_account_.clear();
        recount_orders();
        if (customers)
            for (auto& [customer, received] : model.received) received = kept_paid[customer];
        if (vendor)
            for (auto& [name, paid] : model.paid_out) paid = 0;
        // The checks keep their place in the register; their expenses went with the year.
        for (auto& e : book_)
            if (records_expense(e)) e.expense = false;
        expenses_.clear();
        vendor_expenses_.clear();
        typed_expenses_.clear();
        delivered_from_.clear();
        deliveries_.clear();
        voided_deliveries_.clear();
        reshaped_.clear();
        book_figures();
    }
    if (!renumber) return;
    // The invoices left that do not recur (the back-order runs' deliveries among them, a voided
    // one too: it stays on file), from the first new number on, in the order of the closeout's
    // key: their cycle text (none before "None": an order's invoice and a delivery store none),
    // then their numbers.
    std::map<int32_t, bool> left;  // number, blank cycle
    for (const auto& [no, inv] : invoices_)
        if (!recurring.count(no)) left[no] = inv.blank_cycle;
    for (const auto& [no, d] : deliveries_) left[no] = true;
    for (int32_t no : voided_deliveries_) left[no] = true;
    std::map<int32_t, int32_t> to;
    int32_t next = first_number;
    for (const bool blank : {true, false})
        for (const auto& [no, b] : left)
            if (b == blank) to[no] = next++;
    auto moved = [&](int32_t no) { return to.count(no) ? to[no] : no; };
    std::map<int32_t, Invoice> renumbered;
    for (auto& [no, inv] : invoices_) {
        inv.no = moved(no);
        renumbered[inv.no] = inv;
    }
    invoices_ = std::move(renumbered);
    for (auto& [no, m] : memos_) {
        m.invoice = moved(m.invoice);
        for (auto& l : m.lines) l.from = moved(l.from);
    }
    for (auto& [serial, owner] : serial_owner_)
        if (owner > 0) owner = moved(owner);
    std::set<int32_t> delivered;
    for (int32_t no : delivered_from_) delivered.insert(moved(no));
    delivered_from_ = std::move(delivered);
    std::map<int32_t, Delivery> deliveries;
    for (auto& [no, d] : deliveries_) {
        for (auto& p : d.parts) p.from = moved(p.from);
        deliveries[moved(no)] = d;
    }
    deliveries_ = std::move(deliveries);
    std::set<int32_t> voided;
    for (int32_t no : voided_deliveries_) voided.insert(moved(no));
    voided_deliveries_ = std::move(voided);
    std::set<int32_t> reshaped;
    for (int32_t no : reshaped_) reshaped.insert(moved(no));
    reshaped_ = std::move(reshaped);
    said("(" + std::to_string(to.size()) + " invoices numbered from " + std::to_string(first_number) + ")");
}

// ---- export and import ----

namespace folder_detail {

// One line of a comma file split into its fields (quotes taken off), and back.
inline std::vector<std::string> split_csv(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}
inline std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace folder_detail

// Stock items or customers exported with a header line, the comma file changed as a person
// changes it in a spreadsheet (an item's on hand typed over, a last name), then imported back
// over the records it matches.
inline bool Clerk::export_import() {
    if (two_stations) return true;
    const bool stock = chance(60);
    const char code = stock ? 'S' : 'C';
    const exchange::Member& member = exchange::member(code);
    const std::vector<std::string> fields = stock ? std::vector<std::string>{"STO:StockNo", "STO:Description", "STO:AmountInStock"}
                                                  : std::vector<std::string>{"CUS:CustomerNo", "CUS:LName"};
    auto w = open_menu(stock ? "WIN:EXPORTINVENTORY" : "WIN:EXPORTCUSTOMER", "Choose Fields for Export...");
    if (!w || !answer_boxes()) return false;
    const auto chosen = w.column("?EXPORTFIELDSLIST", 1);
    for (const auto& f : fields) {
        const std::string caption = exchange::caption_of(member, f);
        if (std::find(chosen.begin(), chosen.end(), caption) != chosen.end()) continue;
        const auto all = w.column("?ALLFIELDSLIST", 1);
        const auto at = std::find(all.begin(), all.end(), caption);
        if (at == all.end()) return fail("the export offers no field " + caption);
        if (!select(w, "?ALLFIELDSLIST", int(at - all.begin()) + 1) || !press(w, "?ADDBUTTON")) return false;
    }
    if (w.column("?EXPORTFIELDSLIST", 1).size() != fields.size()) return give_up_form(w, "other fields are chosen");
    if (w.value("?INCLUDEHEADERRECORD") != "1" && !check(w, "?INCLUDEHEADERRECORD", true)) return false;
    const std::filesystem::path file = data_.parent_path() / (stock ? "Stock.csv" : "Customers.csv");
    std::error_code ec;
    std::filesystem::remove(file, ec);
    ui_->expect_file(file.string());
    said("file dialog | " + file.filename().string());
    if (!long_run(w, "?OKBUTTON", {})) return false;
    if (w.is_open() || !std::filesystem::is_regular_file(file)) return fail("the export wrote no " + file.filename().string());

    // The file as the clerk changes it.
    std::vector<std::vector<std::string>> rows;
    {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line != "\r") rows.push_back(folder_detail::split_csv(line));
    }
    if (rows.size() < 2 || rows[0].size() != fields.size()) return fail("the export's file holds no header and records");
    std::optional<std::pair<std::string, double>> typed;  // an item and the on hand typed for it
    if (chance(60)) {
        std::vector<size_t> at;
        for (size_t r = 1; r < rows.size(); ++r) {
            const std::string no = rt::CLIP(rows[r][0]);
            if (stock ? no == "S1" || no == "S3" : model.customer_balance.count(no) > 0) at.push_back(r);
        }
        if (!at.empty()) {
            auto& row = rows[pick(at)];
            if (stock) {
                typed = {{rt::CLIP(row[0]), double(rng_() % 60)}};
                row[2] = std::to_string(int(typed->second));
            } else {
                row[1] = "Last " + rt::CLIP(row[0]) + " " + std::to_string(rng_() % 100);
            }
            said("(in the file: " + row[0] + " | " + row.back() + ")");
        }
    }
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t f = 0; f < rows[r].size(); ++f) {
                const bool number = stock && f == 2 && r > 0;
                out << (f ? "," : "") << (number ? rt::trim(rows[r][f]) : folder_detail::quoted(rows[r][f]));
            }
            out << "\r\n";
        }
    }

    ui_->expect_file(file.string());
    auto imp = open_menu(stock ? "WIN:IMPORTINVENTORY" : "WIN:IMPORTCUSTOMER", "Assign fields for Import...");
    if (!imp || !answer_boxes()) return false;
    if (!press(imp, "?AUTOASSIGNBUTTON")) return false;
    if (imp.value("?EMPTYRECORDS") == "1" && !check(imp, "?EMPTYRECORDS", false)) return false;
    if (imp.value("?UPDATERECORDS") != "1" && !check(imp, "?UPDATERECORDS", true)) return false;
    last_messages_.clear();
    if (!long_run(imp, "?OKBUTTON", {})) return false;
    bool completed = false;
    for (const auto& m : last_messages_) completed = completed || m.rfind("Import Completed", 0) == 0;
    if (imp.is_open() || !completed) {
        std::string why;
        for (const auto& m : last_messages_) why += " " + m;
        return fail("the import of the export's own file did not complete:" + why);
    }
    if (typed) model.on_hand[typed->first] = typed->second;
    if (const std::string said = check_said(last_messages_); !said.empty())
        return fail("the import's check of the folder: " + said);
    return true;
}

// ---- convert ----

// The stock file as the release before the opening figure stored it: without the columns of the
// figure an item's on hand starts from and of the units kept on order by no order (the data
// layer adds them back, empty, when it next opens the file). Written through SQLite, as that
// release's files lie on disk; every window is closed and the checks hold no file.
inline bool Clerk::age_stock_file() {
    std::filesystem::path file;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_, ec))
        if (rt::equal_nocase(e.path().filename().string(), "Stock.tps")) file = e.path();
    if (file.empty()) return fail("the data folder holds no stock file");
    said("(the stock file as the release before the opening figure stored it)");
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        for (const char* column : {"OpeningKept", "OpeningAmount", "OnOrderKept"}) {
            char* err = nullptr;
            const std::string sql = std::string("ALTER TABLE STOCK DROP COLUMN ") + column;
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) why = err ? err : sql;
            sqlite3_free(err);
            if (!why.empty()) break;
        }
    } else {
        why = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return why.empty() || fail("the stock file could not be aged: " + why);
}

// The conversion program, run on the folder with no window open (between two sessions), its
// question answered for it; at times on a folder whose stock file an older release wrote. What
// the program's postings reached is counted with the walk's.
inline bool Clerk::convert() {
    if (two_stations) return true;
    const char* bin = std::getenv("APP_BIN_DIR");
    const std::filesystem::path dir = bin && *bin ? std::filesystem::path(bin)
                                                  : std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path folder = data_.parent_path();
    if (chance(40) && !age_stock_file()) return false;
    said("convert --yes | in " + folder.string());
    const std::filesystem::path counts = folder / "convert-counts.tsv";
    std::error_code ec;
    std::filesystem::remove(counts, ec);
    const std::string cmd = "cd '" + folder.string() + "' && POSTING_COUNTS_FILE='" + counts.string() + "' '" +
                            (dir / "convert").string() + "' --yes < /dev/null > convert.txt 2>&1";
    const int status = std::system(cmd.c_str());
    posting_coverage::load(walk_coverage::programs_reached(), counts);
    std::ifstream in(folder / "convert.txt");
    std::stringstream out;
    out << in.rdbuf();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail("convert ended with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " +
                    out.str());
    if (kConvertReportRead && out.str().find("Folder check: ") != std::string::npos)
        return fail("convert's check of the converted folder: " + out.str());
    return true;
}

}  // namespace clerk
