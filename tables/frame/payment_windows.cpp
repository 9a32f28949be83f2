/*
 * Turns a short declaration into the list and form of a document's payments, and runs the list.
 * The frame takes the document's number as it opens, holds the ledger buffer to it, and reads the
 * stored document again before a form runs. On redisplay the cached balance decides which buttons
 * work, and GLO.THREADNO carries a view-only choice to the form.
 */
#include "tables/frame/payment_windows.h"

#include <cstdio>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables {

namespace {
// Trailing blanks are clipped first, so a setting of blanks alone also gives the fallback.
std::string setting_or(const std::string& setting, const char* fallback) {
    std::string p = rt::CLIP(setting);
    return p.empty() ? fallback : p;
}
}  // namespace

std::string date_setting() { return setting_or(GLO.DATENAME, "@d02"); }
std::string money_setting() { return setting_or(GLO.CURRENCYNAME, "@n-12.2"); }

// A date picture must be exactly "{date}", while "{money}" is a beginning: its 7 characters are
// replaced and the rest kept, so "{money}b" becomes "@n-12.2b" when no currency picture is set.
ListFormatSpec with_settings(ListFormatSpec f) {
    for (auto& c : f.columns) {
        if (c.picture == "{date}") c.picture = date_setting();
        else if (c.picture.rfind("{money}", 0) == 0) c.picture = money_setting() + c.picture.substr(7);
    }
    return f;
}

std::string payment_methods(bool on_account) {
    // "On Account|" brings its own bar, so leaving it out makes no empty entry before PayPal.
    return std::string("American Express|Cash|Check|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                       "Money Order|") +
           (on_account ? "On Account|" : "") + "PayPal|Visa|Wire Transfer";
}

// ---- the list ----

BrowseSpec payment_list(const PaymentListSpec& s) {
    BrowseSpec b;
    b.procedure = s.procedure;
    b.caption = s.caption;
    // Three bars within the names and 28 after them make 32 places. Counting Access as 0, Add,
    // Change and Delete are 1, 2 and 3, the numbers the next line uses.
    b.rights = "Access|Add|Change|Delete" + std::string(28, '|');
    b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}};
    b.file = s.ledger;
    b.related = s.related;
    b.used = s.used;
    b.tabs = {{.caption = "&Payments", .tip = s.tab_tip, .key = s.by_document, .entry = "?SPAYMENT", .step = s.step}};
    b.paired = false;
    b.range = 1;
    for (const auto& c : s.columns) b.columns.push_back(c.field);
    b.hidden = s.hidden;
    b.column_colors = false;
    b.formats = {{s.columns}};
    const ButtonSpec help{"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        close{"?CLOSE", "Close", s.tips[3], "XPACCEPT4.ICO"};
    b.buttons = {{"?INSERT", "&Add", s.tips[0], "XPINSERT2.ICO"},
                 {"?CHANGE", "&Change", s.tips[1], "XPEDIT2.ICO"},
                 {"?DELETE", "&Delete", s.tips[2], "XPDELETE2.ICO"}};
    b.buttons.push_back(s.help_before_close ? help : close);
    b.buttons.push_back(s.help_before_close ? close : help);
    b.help_topic = s.help_topic;
    b.update_form = s.update_form;
    return b;
}

// The ledger buffer is put back on this document afterwards, whatever the response, since the form
// works in the same buffer.
int PaymentListFrame::Run(int number, int request) {
    ReadDocument(document_);
    int response = BrowseFrame::Run(number, request);
    KeepToDocument(document_);
    return response;
}

// The number goes into the ledger buffer before the base Init, so the list is set up on this
// document.
abc::Level PaymentListFrame::Init() {
    document_ = CallersDocument();
    KeepToDocument(document_);
    return BrowseFrame::Init();
}

void PaymentListFrame::BuildInfo(rt::ui::Window& w) {
    w.add(rt::ui::ControlKind::Prompt, spec_.balance_control + ":PROMPT", spec_.balance_prompt);
    int c = w.add(rt::ui::ControlKind::String, spec_.balance_control);
    w.set_picture(c, spec_.balance_picture == "{money}" ? money_setting() : spec_.balance_picture);
    w.use(c, balance_);
}

void PaymentListFrame::OnOpened() {
    // Pads to eight digits: 123 gives "00000123".
    char no[16];
    std::snprintf(no, sizeof no, "%08d", int(document_));
    win().set_caption(spec_.title + no);
}

void PaymentListFrame::AfterUpdateWindow() {
    auto& w = win();
    // The balance is compared with exactly 0 below, so it is rounded to cents: a leftover of
    // 0.0000001 would otherwise keep Add enabled.
    if (TakeRowsChanged()) balance_ = rt::round_cents(Balance(document_));
    // The view only marks for the form; the list decides again on every redisplay.
    GLO.THREADNO = 0;
    w.set_text("?CHANGE", "&Change");
    w.set_tip("?CHANGE", spec_.tips[1]);
    const bool rows = HasRecord();
    if (OwnButtons(rows)) {
    } else if (balance_ == 0) {
        w.disable("?INSERT");
        w.disable("?DELETE");
        if (rows && RowPaid() != 0) {
            GLO.THREADNO = 1;
            w.set_text("?CHANGE", "View");
            w.set_tip("?CHANGE", "View Payment");
            w.enable("?CHANGE");
        } else {
            w.disable("?CHANGE");
        }
    } else if (balance_ < 0 && CreditTakesNoPayment()) {
        w.disable("?INSERT");
        w.set_disabled(w.feq("?CHANGE"), !rows);
        w.set_disabled(w.feq("?DELETE"), !rows);
    } else {
        // A credit also comes here unless CreditTakesNoPayment says otherwise. Add works even on
        // an empty list; Change and Delete need a row that is not the document's own charge.
        const bool own = rows && OwnRow();
        w.enable("?INSERT");
        w.set_disabled(w.feq("?CHANGE"), !rows || own);
        w.set_disabled(w.feq("?DELETE"), !rows || own);
    }
    w.display(w.feq(spec_.balance_control));
}

FormSpec payment_form(std::string procedure, data::FileId ledger, std::vector<data::FileId> related,
                      std::vector<data::FileId> lookups, std::string topic, std::string first_field,
                      std::vector<std::string> no_history, std::string ok_tip) {
    FormSpec f;
    f.procedure = std::move(procedure);
    f.caption = "View Record";
    f.caption_insert = "Add Finance Information...";
    f.caption_change = "Change Finance Information...";
    f.file = ledger;
    f.related = std::move(related);
    f.lookups = std::move(lookups);
    f.batch = false;
    f.tab_topics = {std::move(topic)};
    f.first_field = std::move(first_field);
    f.no_history = std::move(no_history);
    f.buttons.ok_text = "Ok";
    f.buttons.ok_tip = std::move(ok_tip);
    return f;
}

}  // namespace tables
