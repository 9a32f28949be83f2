#include "tables/inventory/bestseller.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/managers/managers.h"
#include "data/routines/prompts.h"
#include "platform/abc/window/process.h"
#include "platform/help/help.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "reports/listing/listing.h"
#include "tables/frame/calls.h"
#include "tables/frame/startup.h"

namespace tables::inventory {

namespace {

namespace fs = rt::file;
using abc::Level;
using Clock = std::chrono::steady_clock;

constexpr const char* kPrefix = "TEMPFILE-";

std::string host_name() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "host";
    std::string h = buf;
    // Only characters that are safe in a file name on every share.
    for (char& c : h)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '_';
    return h;
}

// "TEMPFILE-<pid>-<n>-<host>" of a run, split up; false for any other name.
bool parse_run_file(const std::string& name, long& pid, std::string& host) {
    if (name.size() <= std::char_traits<char>::length(kPrefix) ||
        !rt::equal_nocase(name.substr(0, std::char_traits<char>::length(kPrefix)), kPrefix))
        return false;
    size_t p = std::char_traits<char>::length(kPrefix);
    auto digits = [&](long* out) {
        size_t start = p;
        while (p < name.size() && std::isdigit(static_cast<unsigned char>(name[p]))) ++p;
        if (p == start || p - start > 18 || p >= name.size() || name[p] != '-') return false;
        if (out) *out = std::stol(name.substr(start, p - start));
        ++p;
        return true;
    };
    if (!digits(&pid) || !digits(nullptr)) return false;
    host = name.substr(p);
    return !host.empty();
}

// The walk over the invoice lines. They are read in the order they were written: a walk in
// stock-number order finds each line somewhere else in the file, and over a million lines that
// seeking alone costs more than the whole run may take. The sums are kept per stock number
// (ASCII letters without regard to case, as TEM:StockNo_Key compares them), each with the texts
// of the first line met, and written when every line is read, in stock-number order: the same
// rows a walk in stock-number order writes, since the lines of one stock number come in that
// walk in the order they were written too.
class BestSellerProcess : public abc::ProcessClass {
public:
    int32_t start_date = 0, end_date = 0;
    bool failed = false;
    // Invoices whose lines are no sales: quotes and void invoices.
    std::unordered_set<int32_t> not_sales;
    // Time a timer cycle may take: as long as the timer's period, so the walk runs without pause
    // while the window still shows its progress and takes Cancel between cycles.
    Clock::duration cycle_budget = std::chrono::milliseconds(100);

    Level TakeRecord() override {
        if (DEC.Date < start_date || DEC.Date > end_date) return Level::Notify;
        if (!not_sales.empty() && not_sales.count(DEC.InvoiceNo)) return Level::Notify;
        std::string_view no = DEC.StockNo;
        while (!no.empty() && no.back() == ' ') no.remove_suffix(1);
        if (no.empty()) return Level::Notify;
        key_.assign(no);
        for (char& c : key_)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        sums_.find_or_add(key_, [&] {
            groups_.push_back({key_, std::string(no), DEC.Vendor, DEC.VENDORNO, rt::SUB(DEC.DESCRIPTION, 1, 200)});
        }) += DEC.QUANTITY;
        return Level::Benign;
    }

    bool Next() override {
        if (ProcessClass::Next()) return true;
        // Only the end of the lines ends the walk as done; a read error must not pass for it.
        if (rt::ERRORCODE() != rt::err::RecordNotAvailable) failed = true;
        if (!failed && !write_groups()) failed = true;
        return false;
    }

    Level TakeEvent() override {
        auto& w = wm_->window();
        bool cycle = !w.field() && w.event() == rt::Event::Timer && !Done();
        auto begun = Clock::now();
        Level l = ProcessClass::TakeEvent();
        if (cycle && !Done()) {
            // Fit the next cycle's count to the time this one took.
            auto took = std::max<Clock::duration>(Clock::now() - begun, std::chrono::microseconds(50));
            double scale = std::clamp(double(cycle_budget.count()) / double(took.count()), 0.25, 4.0);
            RecordsPerCycle = int(std::clamp(RecordsPerCycle * scale, 1.0, 1e7));
        }
        return l;
    }

private:
    // A stock number (in lower case) with the texts of its first line.
    struct Group {
        std::string key, no, vendor, account, description;
    };

    // The sums by stock number: every line adds to one, so they sit in one flat table, each
    // slot holding its sum and as much of the key as compares it without looking elsewhere.
    class Sums {
    public:
        explicit Sums(const std::vector<Group>& groups) : groups_(groups) {}
        // The sum of key; add() appends the key's group to the groups when the key is new.
        template <class Add>
        double& find_or_add(const std::string& key, Add add) {
            if (2 * (used_ + 1) > slots_.size()) grow();
            uint64_t h = std::hash<std::string>{}(key);
            for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
                Slot& s = slots_[i];
                if (!s.used) {
                    add();
                    s = Slot{h, 0, uint32_t(groups_.size() - 1), true, uint8_t(std::min<size_t>(key.size(), 255)), {}};
                    std::memcpy(s.head, key.data(), std::min(key.size(), sizeof s.head));
                    ++used_;
                    return s.sum;
                }
                if (s.hash == h && equal(s, key)) return s.sum;
            }
        }
        // Each group with its sum.
        std::vector<std::pair<uint32_t, double>> all() const {
            std::vector<std::pair<uint32_t, double>> out;
            for (const auto& s : slots_)
                if (s.used) out.emplace_back(s.group, s.sum);
            return out;
        }

    private:
        struct Slot {
            uint64_t hash = 0;
            double sum = 0;
            uint32_t group = 0;
            bool used = false;
            uint8_t size = 0;  // of the key, up to 255
            char head[18] = {};
        };
        bool equal(const Slot& s, const std::string& key) const {
            if (s.size != std::min<size_t>(key.size(), 255)) return false;
            if (key.size() <= sizeof s.head) return std::memcmp(s.head, key.data(), key.size()) == 0;
            return groups_[s.group].key == key;
        }
        void grow() {
            std::vector<Slot> old = std::move(slots_);
            slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
            for (const auto& s : old) {
                if (!s.used) continue;
                size_t i = s.hash & (slots_.size() - 1);
                while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
                slots_[i] = s;
            }
        }
        const std::vector<Group>& groups_;
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    bool write_groups() {
        auto sums = sums_.all();
        std::sort(sums.begin(), sums.end(),
                  [&](const auto& a, const auto& b) { return groups_[a.first].key < groups_[b.first].key; });
        for (const auto& [group, quantity] : sums)
            if (!write_group(groups_[group], quantity)) return false;
        return true;
    }

    // The run's file is its own and began empty, and no two groups share a value of
    // TEM:StockNo_Key: each row is new.
    bool write_group(const Group& g, double quantity) {
        STO = {};
        STO.StockNo = g.no;
        bool have_item = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign;
        TEM = {};
        TEM.STOCKNO = g.no;
        TEM.PARTNO = have_item ? STO.PartNo : std::string();
        TEM.VENDOR = g.vendor;
        TEM.ACCOUNTNO = g.account;
        TEM.DESCRIPTION = g.description;
        TEM.Quantity = quantity;
        return ACCESS_TEMPFILE->Insert() == Level::Benign;
    }

    std::string key_;
    std::vector<Group> groups_;
    Sums sums_{groups_};
};

const char* report_for(uint8_t code) {
    switch (code) {
    case data::Startup::BestSellersByVendor: return "PRN:INVENTORYBESTSELLERVENDOR";
    case data::Startup::BestSellersByStockNo: return "PRN:INVENTORYBESTSELLERSTOCKNO";
    case data::Startup::BestSellers: return "PRN:INVENTORYBESTSELLER";
    default: return nullptr;
    }
}

// Removes this thread's TEMPFILE under its current name (closed first).
void remove_scratch() {
    if (TEMPFILE.is_open()) return;
    if (fs::EXISTS(TEMPFILE)) fs::REMOVE(TEMPFILE);
}

// Starts the report on a thread whose TEMPFILE is the run's file; true when it was started.
bool start_report(const std::string& name, const std::string& file, int32_t start, int32_t end) {
    const rt::ProcedureInfo* p = rt::find_procedure(name);
    if (!p) {
        rt::START([name] { tables::not_available(name); }, 25000);
        return false;
    }
    auto run = p->run;
    rt::START(
        [run, file, start, end] {
            TEMPFILE.set_name(file);
            reports::listing::HandedPeriod period({start, end});
            run();
        },
        25000);
    return true;
}

std::atomic<long> run_counter{0};

// The numbers of the quotes and void invoices: their lines sold nothing. Read once, before the
// walk, with only the three fields the test needs. nullopt when the invoice file could not be
// read to its end: then no line can be told from a sale.
std::optional<std::unordered_set<int32_t>> quotes_and_voids() {
    std::unordered_set<int32_t> out;
    if (ACCESS_INVOICE->Open() != Level::Benign) return std::nullopt;
    fs::View v(INVOICE);
    v.fields({"InvoiceNo", "Quotes", "VoidInvoice"});
    fs::SET(v);
    bool read = false;
    for (;;) {
        fs::NEXT(v);
        if (rt::ERRORCODE()) {
            read = rt::ERRORCODE() == rt::err::RecordNotAvailable;
            break;
        }
        if (INV.Quotes || INV.VoidInvoice) out.insert(INV.InvoiceNo);
    }
    ACCESS_INVOICE->Close();
    if (!read) return std::nullopt;
    return out;
}

void not_counted() {
    rt::MESSAGE("The invoice lines or the invoices could not be read, so sales could not be told from quotes and "
                "void invoices: the best sellers were not counted.",
                "Best Sellers", rt::Icon::Exclamation);
}

}  // namespace

std::string new_run_file_name() {
    static const std::string host = host_name();
    for (;;) {
        std::string name = kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++run_counter) + "-" + host;
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) return name;
    }
}

void remove_stale_run_files() {
    static const std::string host = host_name();
    std::error_code ec;
    std::vector<std::string> stale;
    for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
        std::string name = e.path().filename().string();
        long pid = 0;
        std::string h;
        if (!parse_run_file(name, pid, h) || h != host || pid <= 0) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
        stale.push_back(name);
    }
    for (const auto& name : stale) {
        TEMPFILE.set_name(name);
        fs::REMOVE(TEMPFILE);
    }
    TEMPFILE.set_name(TEMPFILE_DECL.path);
}

}  // namespace tables::inventory

void WIN_BESTSELLER() {
    using namespace tables::inventory;
    namespace fs = rt::file;
    using abc::Level;
    using rt::ui::ControlKind;

    const uint8_t code = GLO.STARTUP;
    tables::errors()->SetProcedureName("Win:BestSeller");

    // A run that uses this thread's TEMPFILE while it is open elsewhere on the thread would add
    // into that file: refuse instead.
    if (TEMPFILE.is_open()) {
        GLOBALRESPONSE = abc::Response::Cancelled;
        tables::errors()->SetProcedureName();
        return;
    }

    WIN_ASKFORDAY();
    if (GLOBALRESPONSE == abc::Response::Cancelled) {
        tables::errors()->SetProcedureName();
        return;
    }
    // The range of this run, whatever another thread's prompt sets meanwhile.
    const int32_t start = GLO.STARTDATE, end = GLO.ENDDATE;

    remove_stale_run_files();
    const std::string file = new_run_file_name();
    TEMPFILE.set_name(file);

    help::tagHTMLHelp help;
    int response = abc::Response::Cancelled;
    bool opened = RELATE_DESCRIPTION->Open() == Level::Benign;
    bool temp_opened = opened && ACCESS_TEMPFILE->Open() == Level::Benign;
    const auto not_sales = opened ? quotes_and_voids() : std::nullopt;
    if (!not_sales) not_counted();
    if (not_sales && temp_opened && ACCESS_TEMPFILE->UseFile() == Level::Benign) {
        fs::SEND(DESCRIPTION, "QUICKSCAN=on");
        fs::SEND(STOCK, "QUICKSCAN=on");
        // The file is this run's alone: its rows go in as one batch.
        fs::STREAM(TEMPFILE);

        rt::ui::Window w("Processing Records");
        int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
        w.add(ControlKind::String, "?PROGRESS:USERSTRING", "Processing Best Seller List");
        int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
        int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        w.set_timer(10);

        // The lines are only read: the fields the sums and the first line's texts take.
        fs::View view(DESCRIPTION);
        view.fields({"StockNo", "Date", "QUANTITY", "Vendor", "VENDORNO", "DESCRIPTION", "InvoiceNo"});
        abc::WindowManager wm;
        wm.SetWindow(w);
        BestSellerProcess proc;
        proc.not_sales = *not_sales;
        proc.start_date = start;
        proc.end_date = end;
        proc.CancelControl = cancel;
        proc.RecordsPerCycle = 200;
        proc.cycle_budget = std::chrono::milliseconds(w.timer() * 10);
        proc.Init(wm, view, bar, pct, fs::RECORDS(DESCRIPTION));
        help.Init("qvxman.chm");
        response = wm.Run();
        if (proc.failed) response = abc::Response::Cancelled;

        fs::FLUSH(TEMPFILE);
        if (rt::ERRORCODE()) response = abc::Response::Cancelled;
    }
    if (temp_opened) ACCESS_TEMPFILE->Close();
    if (opened) RELATE_DESCRIPTION->Close();

    // The report opens the file on its own thread; this thread has closed it, so the report can
    // remove it however soon it ends.
    bool handed_over = false;
    if (response == abc::Response::Completed)
        if (const char* report = report_for(code)) handed_over = start_report(report, file, start, end);
    if (!handed_over) remove_scratch();
    TEMPFILE.set_name(TEMPFILE_DECL.path);

    help.Kill();
    GLOBALRESPONSE = uint8_t(response);
    tables::errors()->SetProcedureName();
}

namespace {
const bool registered = rt::register_procedure({"WIN:BESTSELLER", "", "", WIN_BESTSELLER});
}  // namespace
