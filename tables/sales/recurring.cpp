#include "tables/sales/recurring.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/serials.h"
#include "data/globals/globals.h"
#include "data/routines/recurrence.h"
#include "data/tags/tag_files.h"
#include "domain/fields.h"
#include "platform/abc/window/process.h"
#include "platform/abc/window/window_manager.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "tables/frame/calls.h"

namespace tables::sales {

using namespace postings::sales;

using abc::Level;
using data::FileId;

namespace {

using rt::ui::ControlKind;

// Walks the invoices for those due, then renews them. The renewals of one timer tick are
// written in one transaction (a commit costs far more than a renewal), so a Cancel between two
// ticks leaves every invoice made whole; should one renewal of a tick fail, the tick is done
// again one renewal per transaction and only that one is left out. A tick works for a while,
// not for a count of records: a large file is walked quickly and the window still answers.
class RenewalProcess : public abc::ProcessClass {
public:
    int32_t today = 0;
    bool exact = false;

    Level TakeEvent() override {
        auto& w = wm_->window();
        if (w.field() || w.event() != rt::Event::Timer || !started_ || done_) return ProcessClass::TakeEvent();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(scanned_ ? 400 : 90);
        Level l = Level::Benign;
        if (!scanned_) {
            do l = ProcessClass::TakeEvent();  // one record each
            while (!done_ && !scanned_ && std::chrono::steady_clock::now() < until);
            return l;
        }
        tick_.clear();
        bool whole = false;
        {
            abc::Transaction tx(nullptr, posting_files());
            if (tx) {
                batch_ = true;
                // A bounded batch: a Cancel waits at most for these.
                for (int n = 0; n < 50 && !done_ && !failed_ && std::chrono::steady_clock::now() < until; ++n)
                    l = ProcessClass::TakeEvent();
                batch_ = false;
                whole = !failed_ && tx.commit();
            }
        }
        if (whole) {
            made.insert(made.end(), tick_made_.begin(), tick_made_.end());
            late += tick_late_;
        } else {
            for (int32_t no : tick_) renew(no);  // each on its own, failures reported
        }
        tick_made_.clear();
        tick_late_ = 0;
        failed_ = false;
        return l;
    }

    bool Next() override {
        if (!scanned_) {
            if (ProcessClass::Next()) return true;
            scanned_ = true;
            RecordsToProcess = RecordsProcessed + int64_t(due_.size());
        }
        if (next_ >= due_.size()) return false;
        current_ = due_[next_++];
        return true;
    }

    Level TakeRecord() override {
        if (!scanned_) {
            // A recurring invoice a closeout kept (2) renews as it did before the closeout.
            if ((INV.REBILL == 1 || INV.REBILL == 2) && !INV.VoidInvoice) {
                auto dates = routines::renewal_dates(INV.DISPLAYREBILLCYCLE, INV.Date, today, exact);
                if (!dates.empty()) {
                    due_.push_back(INV.InvoiceNo);
                    dates_[INV.InvoiceNo] = std::move(dates);
                }
            }
            return Level::Benign;
        }
        if (!batch_) {
            renew(current_);
            return Level::Benign;
        }
        tick_.push_back(current_);
        if (renew_all(current_, tick_made_, tick_late_)) failed_ = true;
        return Level::Benign;
    }

    std::vector<int32_t> made;
    int late = 0;  // of them, renewals of days before today

private:
    // Every cycle due of the invoice, one renewal each, each handed on from the one before: the
    // renewals made and, of them, those of days before today. Stops at the first that fails.
    Failure renew_all(int32_t no, std::vector<int32_t>& made_now, int& late_now) {
        int32_t from = no;
        for (int32_t day : dates_[no]) {
            int32_t created = 0;
            if (auto f = renew_invoice(from, day, created)) return f;
            if (!created) break;
            made_now.push_back(created);
            late_now += int(day < today);
            from = created;
        }
        return std::nullopt;
    }
    void renew(int32_t no) {
        if (auto f = renew_all(no, made, late)) f->report();
    }

    std::map<int32_t, std::vector<int32_t>> dates_;  // the days each due invoice renews on
    int tick_late_ = 0;
    std::vector<int32_t> tick_, tick_made_;
    bool batch_ = false, failed_ = false;
    std::vector<int32_t> due_;
    size_t next_ = 0;
    int32_t current_ = 0;
    bool scanned_ = false;
};

void run() {
    GLOBALRESPONSE = abc::Response::Cancelled;
    auto* inv = data::access(FileId::INVOICE);
    auto* rep = data::access(FileId::SETREP);
    if (inv->Open() != Level::Benign) return;
    rep->Open();
    SER = SetRepRecord{};
    SER.RECORDNO = 1;
    rep->TryFetch(SER_RecordNo_Key);
    const bool email = SER.EMAILINVOICE, print = SER.PRINTINVOICE;
    int response = abc::Response::Cancelled;
    std::vector<int32_t> made;
    int late = 0;
    {
        PostingFiles files;  // open for the whole run, not once per invoice
        rt::ui::Window w("Processing Records");
        int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
        w.add(ControlKind::String, "?PROGRESS:USERSTRING", "Processing Recurring Invoices");
        int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
        int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        w.set_timer(10);
        rt::file::View view(INVOICE);
        view.order(INV_InvoiceNo_Key);
        abc::WindowManager wm;
        wm.SetWindow(w);
        RenewalProcess proc;
        proc.today = rt::TODAY();
        proc.exact = SER.REBILLEXACT != 0;
        proc.CancelControl = cancel;
        proc.RecordsPerCycle = 1;
        proc.Init(wm, view, bar, pct);
        response = wm.Run();
        made = std::move(proc.made);
        late = proc.late;
    }
    // Tagged once the run's files are closed again.
    for (int32_t no : made) SETTAG_(tags::TagInvoices, no);
    INV = InvoiceRecord{};
    rep->Close();
    inv->Close();
    GLOBALRESPONSE = uint8_t(response);
    // A run after days without one bills what those days missed: the clerk is told how much.
    if (late > 0)
        rt::MESSAGE(made.size() == 1 ? std::string("1 recurring invoice was made, for a day before today that passed "
                                                   "without a run; it is dated the day it fell due.")
                                     : std::to_string(made.size()) + " recurring invoices were made, " + std::to_string(late) +
                                           " of them for " + (late == 1 ? "a day" : "days") +
                                           " before today that passed without a run, each dated the day it fell due.",
                    "Recurring Invoices", rt::Icon::Asterisk);
    // A cancelled run keeps what it made and starts neither printing nor e-mail.
    if (response != abc::Response::Completed) return;
    if (email) start_by_name("WIN:PROCESSTAGGEDINVOICE");
    else if (print) start_by_name("PRN:INVOICETAGGED");
}

const bool registered = rt::register_procedure({"WIN:RECURRINGINVOICE", "Invoices", "Recurring Invoices...", WIN_RECURRINGINVOICE});

}  // namespace

}  // namespace tables::sales

void WIN_RECURRINGINVOICE() { tables::sales::run(); }
