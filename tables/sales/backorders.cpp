// Invoice lines on back order: the list, the form of one line, and the run that turns back
// orders into new invoices (the processes are reached by name).
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/sales.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/sales/backorders.h"

namespace tables::sales {

using abc::Level;

namespace {

// Gives the picture used for dates in both the form and the list. It reads GLO.DATENAME on each
// call, so a changed setting takes effect without rebuilding the specs; a blank setting falls back
// to "@d02".
std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}

// ---- the form of one line ----

const FormSpec& backorder_spec() {
    // Built on the first call and then shared by later forms, so it holds only fixed values.
    // Pictures that depend on settings are put on the window in OnShow instead.
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:BackOrder";
        f.caption = "View Record";
        f.caption_change = "Change Back Order Information...";
        f.file = data::FileId::DESCRIPTION;
        f.related = {data::FileId::SETUP};
        f.lookups = {data::FileId::STOCK};
        f.tab_topics = {"idh_updinventorybackorder.htm"};
        f.first_field = "?DEC:AMOUNTBACKORDERED:PROMPT";
        f.buttons.ok_tip = "Save BackOrder Info and Return...";
        return f;
    }();
    return s;
}

// Each thread has its own copy, and it outlives the form objects, which only receive its address.
thread_local DescriptionRecord backorder_history;

// Edits the line held in the DEC buffer. Init keeps a copy of the line before any change, OnShow
// sets the pictures and the proposed date, Rules turns the check box into the BACKORDER flag, and
// TakeCompleted hands the result to the posting instead of letting the frame store a change
// itself.
class BackOrderForm : public FormFrame {
public:
    BackOrderForm() : FormFrame(backorder_spec(), &backorder_history) {}

protected:
    // The items are tied straight to DEC, except the check box: it works on delivered_, because
    // its meaning is the opposite of DEC.BACKORDER and Rules has to convert it. The amount's
    // "@n-12.2" is only the starting picture, which OnShow may replace.
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Display{"Invoice #:", "?DEC:INVOICENO", DEC.InvoiceNo, "@n08"},
            Display{"Customer #:", "?DEC:CUSTOMERNO", DEC.CustomerNo, "@s10"},
            Display{"Stock #:", "?DEC:STOCKNO", DEC.StockNo, "@s20"},
            Field{"Amount Back Ordered:", "?DEC:AMOUNTBACKORDERED", DEC.AMOUNTBACKORDERED, "@n-12.2"},
            Field{"New Delivery Date:", "?DEC:DELIVERYDATE", DEC.DELIVERYDATE, "@d02"},
            Check{"?CHECKIFDELIVERED", " Check if Item is in stock.", delivered_},
        };
    }

    // The copy has to come before the frame's Init and before OnShow, which overwrites the
    // delivery date. TakeCompleted later uses it to identify the line and passes it whole to the
    // posting.
    Level Init() override {
        before_ = DEC;  // the line as the list read it
        return FormFrame::Init();
    }

    void OnShow() override {
        auto& w = win();
        std::string amount = rt::CLIP(GLO.CURRENCYNAME2);
        // A blank currency setting leaves the "@n-12.2" from Declare in place.
        if (!amount.empty()) w.set_picture("?DEC:AMOUNTBACKORDERED", amount);
        w.set_picture("?DEC:DELIVERYDATE", date_picture());
        // Today replaces the stored date in the buffer, so saving without touching the field posts
        // today's date. The date as it was read survives only in before_. The assignment must come
        // before display() for the new value to appear.
        DEC.DELIVERYDATE = rt::TODAY();
        w.display();
    }

    // Ticked (1) gives BACKORDER 0, which on_back_order rejects, so the line drops out of the
    // list; unticked gives 1 and the line stays.
    void Rules() override { DEC.BACKORDER = delivered_ ? 0 : 1; }

    // The line, its item's back-ordered figure and, unless back-ordered units are charged when
    // recorded, the line's price and its invoice's totals move together in one posting, or none.
    Level TakeCompleted() override {
        // Only a change goes through the posting; any other request is completed by the frame in
        // its usual way.
        if (Request != abc::Request::Change) return FormFrame::TakeCompleted();
        accept_all_ = false;
        Update();
        Rules();
        // Taken after Update and Rules, so it holds the entries together with the flag derived
        // from the check box. DEC is a shared buffer, and this copy lets the failure path put the
        // entries back whatever the buffer holds by then.
        const DescriptionRecord typed = DEC;
        // The line is named by the record number read at the start, not by the one now in DEC, and
        // the old record goes along as the last argument.
        const postings::Failure failure = postings::sales::change_back_order(
            before_.RECORDNO, typed.AMOUNTBACKORDERED, delivered_ != 0, typed.DELIVERYDATE, &before_);
        if (failure) {
            // Not stored: the form keeps what was typed; the posting's transaction has ended.
            Response = 0;
            // Restored before display(), so the window shows the user's entries again while the
            // failure is reported.
            DEC = typed;
            win().display();
            failure->report();
            if (FirstField) win().select(FirstField);
            return Level::Notify;
        }
        // The list shows the line as stored.
        DEC = DescriptionRecord{};
        // The rest of the record is cleared first, so the fetch by record number starts from the
        // key alone.
        DEC.RECORDNO = before_.RECORDNO;
        // If the line cannot be read back, the typed values are used, so the list does not receive
        // a record that is empty but for its number.
        if (ACCESS_DESCRIPTION->TryFetch(DEC_RecordNo_Key) != Level::Benign) DEC = typed;
        Response = abc::Response::Completed;
        // Fatal is no error here: with Response set to Completed it is how the form ends after a
        // stored change. The failure path returns Notify with Response 0 instead, and the form
        // stays open.
        return Level::Fatal;
    }

private:
    // Starts at 0 for each form, so the box opens unticked and a plain save keeps the line on back
    // order.
    uint8_t delivered_ = 0;
    DescriptionRecord before_{};
};

// ---- the list ----

std::atomic<int> backorder_holder{0};

// Row filter shared by the three sorts of the list. It reads the DEC buffer, so the row to be
// tested must already be loaded there.
bool on_back_order() { return DEC.BACKORDER == 1; }

// Describes the list once for every window that opens it. Whatever depends on settings is left as
// a placeholder, such as "{date}", and filled in by FormatOf.
const BrowseSpec& list_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:CustomerItemOnBackOrder";
        b.caption = "Customer Items on Back Order...";
        // The bars pad the string to a fixed number of places: two bars between the three names
        // plus 29 more make 31 bars, so 32 places. When a right is added, one bar has to go from
        // the padding.
        b.rights = "Access|Print|Update" + std::string(29, '|');
        // The numbers are places in the rights string counted from 0: Access is 0, Print is 1 and
        // Update is 2. Reordering the names without changing these would tie a right to the wrong
        // button.
        b.right_controls = {{1, "?PRINTBUTTON"}, {2, "?CHANGE"}};
        b.file = data::FileId::DESCRIPTION;
        b.related = {data::FileId::SETREP, data::FileId::SETUP};
        b.used = {data::FileId::STOCK};
        // The order of the tabs matters: the entries of b.formats below follow it, one layout for
        // each pair of forward and reverse sorts.
        b.tabs = tab_pairs({
            {.caption = "&Stock #",
             .tip = "Sort by Stock #...",
             .reverse_tip = "Sort by Reverse Stock #...",
             .key = DEC_StockNoDate_Key,
             .reverse_key = DEC_StockNoR_Key,
             .entry = "?SSTOCKNO",
             .reverse_entry = "?SSTOCKNO2",
             .prompt = "Search by Stock #:",
             .filter = on_back_order},
            {.caption = "Cust&omer #",
             .tip = "Sort by Customer #...",
             .reverse_tip = "Sort by Reverse Customer #...",
             .key = DEC_CustomerNoStockNo_Key,
             .reverse_key = DEC_CustomerNoStockNoR_Key,
             .entry = "?SCUSTOMERNO",
             .reverse_entry = "?SCUSTOMERNO2",
             .prompt = "Search by Customer #:",
             .filter = on_back_order},
            {.caption = "&Invoice #",
             .tip = "Sort by Invoice #...",
             .reverse_tip = "Sort by Reverse Invoice #...",
             .key = DEC_Invoice_Key,
             .reverse_key = DEC_InvoiceR_Key,
             .entry = "?SINVOICENO",
             .reverse_entry = "?SINVOICENO2",
             .prompt = "Search by Invoice #:",
             .step = Step::Number,
             .filter = on_back_order},
        });
        b.columns = {"DEC:StockNo", "DEC:CustomerNo", "DEC:AMOUNTBACKORDERED", "DEC:Date", "DEC:InvoiceNo"};
        b.hidden = {"DEC:BACKORDER", "DEC:RECORDNO"};
        b.column_colors = false;
        const ListColumnSpec stock{"Stock #", 83, "@s20", "DEC:StockNo"}, cust{"Customer #", 43, "@s10", "DEC:CustomerNo"},
            amount{"Amount B/O", 46, "@s12", "DEC:AMOUNTBACKORDERED", Align::Right},
            date{"Date", 40, "{date}", "DEC:Date", Align::Right}, inv{"Invoice #", 32, "@n08", "DEC:InvoiceNo", Align::Right};
        // Each layout opens with the column its tab sorts by: stock number, customer number, then
        // invoice number.
        b.formats = {{{stock, cust, amount, date, inv}, LastColumn::Bordered},
                     {{cust, stock, amount, date, inv}, LastColumn::Bordered},
                     {{inv, date, stock, cust, amount}, LastColumn::Bordered}};
        b.tab_entry = "CusIteTabChoice";
        // Passed by address, so the counter stands at namespace scope and outlives every list
        // window.
        b.holder = &backorder_holder;
        b.buttons = {
            {"?CHANGE", "&Update", "Update Single BackOrder...", "XPEDIT2.ICO"},
            {"?PRINTBUTTON", "&Print", "Create New Invoices for BackOrdered Items...", "XPPRINT.ICO"},
            {"?CLOSE", "Close", "Close and Return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwbackorders.htm";
        b.update_form = UPD_BACKORDER;
        return b;
    }();
    return s;
}
// Runs during program start-up. It hands over the function rather than a finished spec.
const bool list_spec_listed = list_rights_windows({list_spec});

// The scratch file of one open list: the runs of its Print button hand the customers over in it,
// and no other list, station or run on this folder shares it.
std::string scratch_name() {
    // Shared by all threads of the process; the atomic increment gives two lists opened at the
    // same moment different numbers.
    static std::atomic<long> counter{0};
    // Filled with zeros and passed with one byte less than its size, so the text stays terminated
    // even when a long host name is cut short.
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    // The process number separates programs on one machine, the counter separates lists within a
    // program, and the host separates machines sharing the folder. The first list of process 4120
    // on host "desk" gets "TempFile-BO-4120-1-desk".
    return "TempFile-BO-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + host;
}

// The list window, which owns a scratch file name for as long as it lives. The constructor sets
// that name, the Print runs work under it, OnClosing removes the file and the destructor puts the
// declared name back.
class BackOrders : public BrowseFrame {
public:
    BackOrders() : BrowseFrame(list_spec()) { TEMPFILE.set_name(scratch_name()); }
    // TEMPFILE is not a member, so its declared path must be restored for later users. This comes
    // after OnClosing, which still needs the scratch name to find the right file.
    ~BackOrders() override { TEMPFILE.set_name(TEMPFILE_DECL.path); }

protected:
    // Works on a copy, so the "{date}" placeholder remains in the shared spec and the date setting
    // is read anew each time.
    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = list_spec().formats[pair];
        for (auto& c : f.columns)
            if (c.picture == "{date}") c.picture = date_picture();
        return f;
    }

    // A line stays listed until Print makes its invoice from the stock on hand; the line under
    // the list says so, and where the report setup has Print turned off, how to turn it on.
    void BuildInfo(rt::ui::Window& w) override { w.add(rt::ui::ControlKind::String, "?PRINTHINT"); }

    void AfterUpdateWindow() override {
        auto& w = win();
        const bool allowed = SER.PRINTCUSTOMERBACKORDERINVOICES != 0;
        // Print needs both the report setup's permission and a row in the list. The hint and the
        // tip below depend on the setting alone, so an empty list does not claim that Print is
        // turned off.
        w.set_disabled(w.feq("?PRINTBUTTON"), !allowed || !HasRecord());
        w.set_text("?PRINTHINT", allowed ? "Print makes the invoices of the back orders that the stock on hand now "
                                           "covers; their lines then leave this list."
                                         : "Print is turned off: tick \"Print Customer BackOrder Invoices.\" in the "
                                           "Report Setup to make the invoices of the back orders that the stock on "
                                           "hand now covers.");
        w.set_tip("?PRINTBUTTON", allowed ? "Create New Invoices for BackOrdered Items..."
                                          : "Turned off in the Report Setup (\"Print Customer BackOrder Invoices.\")");
    }

    void AfterAccepted(int f) override {
        if (f == win().feq("?PRINTBUTTON")) make_invoices();
    }

    void OnClosing() override {
        // The file exists only if a run created it, hence the check. It is removed only when
        // closed.
        if (!TEMPFILE.is_open() && rt::file::EXISTS(TEMPFILE)) rt::file::REMOVE(TEMPFILE);
    }

private:
    // The two runs go in this order because the second works from the customers the first wrote to
    // the scratch file. Afterwards the number of tagged invoices decides whether printing or
    // mailing is offered, and the list is refreshed in every case.
    void make_invoices() {
        Update();
        call_by_name("WIN:PROCESSCUSTOMERBACKORDER");
        call_by_name("WIN:PROCESSCUSTOMERNEWINVOICE");
        const char* caption = "Excuse me...";
        // A run that made nothing (or was cancelled) leaves nothing to print or mail.
        const bool any = CNTTAG_(tags::TagInvoices) > 0;
        // Nothing was tagged, so both questions are skipped and control goes straight to the
        // refresh. When printing is switched on it takes precedence, and the mail question comes
        // up only if printing is off.
        if (!any) {
        } else if (SER.PRINTINVOICE) {
            // MESSAGE returns the number of the button pressed, counted from 1, so 1 means Yes.
            if (rt::MESSAGE("Do you wish to Print the Invoice(s)?", caption, rt::Icon::Question, "&Yes|&No", 1) == 1) {
                int labels = rt::MESSAGE("Do you wish to print the associated Labels?", caption, rt::Icon::Question,
                                         "&Address|Shipping|&No", 1);
                // The buttons are Address 1, Shipping 2 and No 3. The label choice travels to the
                // print procedure in GLO.STARTUP, so it has to be set before start_by_name; No
                // works on the customer tags instead.
                if (labels == 1) GLO.STARTUP = 1;
                else if (labels == 2) GLO.STARTUP = 2;
                else NEWTAGPOS_(tags::TagPosCustomers);
                start_by_name(SER.REVERSELOGO ? "PRN:INVOICETAGGEDREVERSE" : "PRN:INVOICETAGGED");
            }
        } else if (SER.EMAILINVOICE) {
            if (rt::MESSAGE("Do you wish to Email the Invoice(s)?", caption, rt::Icon::Question, "&Yes|&No", 1) == 1)
                start_by_name(SET.MAKEPDF ? "WIN:PROCESSTAGGEDINVOICE" : "WIN:EMAILINVOICETAGGED");
        }
        // Lines that were just invoiced no longer pass the filter, so the rows must be read again
        // before the focus returns to the list.
        browse().ResetFromBuffer();
        win().select(ListControl);
    }
};

// Registered at start-up under the upper-case name by which other code can open the list without
// including its header.
const bool registered_list =
    rt::register_procedure({"BRW:CUSTOMERITEMONBACKORDER", "Invoices", "Customer Items on Back Order...",
                            BRW_CUSTOMERITEMONBACKORDER});
const bool registered_form = rt::register_procedure({"UPD:BACKORDER", "", "", UPD_BACKORDER});

}  // namespace

}  // namespace tables::sales

void BRW_CUSTOMERITEMONBACKORDER() {
    tables::sales::BackOrders b;
    b.Execute();
}

// The form works on whatever line the caller left in DEC, so a caller must load the record first.
void UPD_BACKORDER() {
    tables::sales::BackOrderForm f;
    f.Execute();
}
