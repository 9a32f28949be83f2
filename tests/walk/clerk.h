#pragma once
// The clerk's walk through the windows: seeded steps of what a person does at the screen, each
// driven headless through the windows' own handlers (a browse opened from its menu command,
// buttons pressed, fields typed, questions answered, forms saved, given up or closed). After
// every step the folder is checked by the product's check and held to the walk's model of what
// the clerk did: what each customer owes and paid, units sold and returned, serial numbers sold.
//
//   auto steps = clerk::steps(seed, 500);
//   clerk::Outcome o = clerk::run(steps, ui, data, reset);      // ui: the headless presenter
//   if (!o.ok) {
//       auto shortest = clerk::shrink(steps, ui, data, reset);   // the shortest still failing
//       std::cout << clerk::report(shortest, clerk::run(shortest, ui, data, reset));
//   }
//
// A step is a kind and three numbers drawn from the seed; what they choose (which invoice of the
// list, which customer, which field first, which answer) is read against the windows and the
// model when the step runs, so any subsequence of a walk replays. Each step writes what the
// clerk did as readable lines ("Add an Invoice... | ?INV:CUSTOMERNO | type | C2"); the report
// prints them beside the steps as C++ ready to paste into a test.
//
// A save the windows refuse (a message, the form left open) is a legal outcome: the clerk gives
// the form up and the model expects nothing written by it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/globals/globals.h"
#include "domain/money.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/message.h"
#include "tests/support/cut_down.h"
#include "tests/support/button_coverage.h"
#include "tests/support/folder_invariants.h"
#include "tests/walk/posting_buttons.h"

namespace clerk {

using domain::Cents;
using rt::ui::headless::Driven;
using rt::ui::headless::Headless;

enum class Kind : uint8_t {
    NewInvoice,     // Invoices: Add; customer, lines, the quote box and Payment in any order; OK, Cancel or close
    ChangeInvoice,  // Invoices: Change; its customer, a line added, changed or deleted, the quote box; OK or Cancel
    CopyInvoice,    // Invoices: Copy; saved or given up
    VoidInvoice,    // Invoices: Void, answered either way
    DeleteInvoice,  // Invoices: Delete, the stock brought back or not
    Payment,        // Invoices: Payment; a payment added, changed or deleted
    NewEntry,       // Check Book: Add; a check (a business expense or not), deposit, service charge, initial balance
    ChangeEntry,    // Check Book: Change; its amount, its number lost and another typed, turned deposit and back
    VoidEntry,      // Check Book: Void, answered either way
    DeleteEntry,    // Check Book: Delete, confirmed or not
    Reconcile,      // Check Book: Reconcile, the selection closed again
    SetupBox,       // Company Setup: a box that changes what a posting does flipped; OK or Cancel
    StockOnHand,    // Inventory: Change; units received (their cost where the average is kept) or the on hand typed; OK or Cancel
    LedgerPayment,  // Customers: Finance, Add; a payment against an invoice or on account, its fields in the draw's order
    // Credit memos (tests/walk/clerk_documents.h)
    NewMemo,     // Credit Memos: Add; to account or cash, lines typed or filled from an invoice; OK, Cancel or close
    ChangeMemo,  // Credit Memos: Change; its invoice number, order number, shipping, a line tried
    CopyMemo,    // Credit Memos: Copy; saved or given up
    VoidMemo,    // Credit Memos: Void, answered either way
    DeleteMemo,  // Credit Memos: Delete, its goods taken out or left in stock
    NewOrder,      // Purchase Orders: Add; the vendor, lines; OK, Cancel or close
    ChangeOrder,   // Purchase Orders: Change; a line added, raised, lowered or deleted
    CopyOrder,     // Purchase Orders: Copy; saved or given up
    VoidOrder,     // Purchase Orders: Void, answered either way
    DeleteOrder,   // Purchase Orders: Delete, its units kept on order or not
    OrderPayment,  // Purchase Orders: Payment; a payment added, the business expense either way
    Receive,       // Purchase Orders: Receive; a row in part, in full, beyond, or its invoice number; Update
    VendorPayment, // Vendors: Finance; a payment added against an order or on account
    // Statements (tests/walk/clerk_statements.h)
    FinanceStatement,  // Reports: a customer's finance statement for a month ahead, its charge booked
    // The whole folder (tests/walk/clerk_folder.h): off at two stations
    Backup,        // Utilities: Backup Data Files..., Start (the name offered)
    Restore,       // Utilities: Restore Data Files..., the last backup's name, Start answered either way
    Closeout,      // Utilities: End of Year File Closeout...; a cut-off of today or long ago, new numbers or not
    ExportImport,  // Utilities: Export, then Import of the same comma file (stock items or customers), updating
    Convert,       // convert (programs/convert) run on the folder between sessions
    // The runs and the business expenses (tests/walk/clerk_runs.h)
    NewExpense,       // Business Expenses: Add or Copy; its amounts, payment method, description; OK or Cancel
    ChangeExpense,    // Business Expenses: Change; its amounts or payment method; OK or Cancel
    DeleteExpense,    // Business Expenses: Delete, confirmed or not
    RecurringInvoice, // Invoices: Add; dated days back, a recurring cycle chosen, lines; OK
    RecurringRun,     // Recurring Invoices: the run through its progress window, renewing what fell due
    BackOrderForm,    // Customer Items on Back Order: Update; what a line owes typed, or its units marked in stock; OK
    BackOrderRun,     // Customer Items on Back Order: Print, the runs through their progress windows
    // Lines and ledger rows (tests/walk/clerk_lines.h)
    InvoiceLines,     // Invoices: Add or Change; lines deleted or moved (up, down, top, bottom); OK, Cancel or close
    MemoLines,        // Credit Memos: Add; lines deleted (goods out or left), moved or changed; OK, Cancel or close
    OrderLines,       // Purchase Orders: Change; lines moved, one changed or deleted, a payment from the form
    OrderPaymentRow,  // Purchase Orders: Payment; one of the order's payments changed or deleted
    LedgerRow,        // Customers: Finance; a payment row changed or deleted
    VendorRow,        // Vendors: Finance; a payment row changed or deleted
    PartyRecord,      // Customers or Vendors: Add, Change, or Delete of one the clerk added
    // Stock items (tests/walk/clerk_stock.h)
    NewItem,        // Inventory: Add; tracked, untracked, serial-numbered (numbers added), a kit, an auction item
    CopyItem,       // Inventory: Copy; the copy's manufacturer and first units; OK or Cancel
    DeleteItem,     // Inventory: Delete of one of the clerk's items, confirmed or not
    SerialNumbers,  // Inventory: Serial #s; a number added, renamed or deleted, a sold one's change refused
    KitRows,        // Inventory: Special Item; a component row stored, changed or deleted
    MassChange,     // Change Inventory Items: the clerk's items' prices changed, their on hand counted
    // The last postings (tests/walk/clerk_cover.h)
    DeliveryBack,   // Invoices: Void or Delete (its goods back or not) of a back-order run's delivery
    Count
};
// The steps that want the folder to themselves: the checks let go of the files they keep open first.
inline bool wants_folder(Kind k) { return k == Kind::Restore || k == Kind::Closeout || k == Kind::Convert; }
// A back-order delivery taken back (tests/walk/clerk_cover.h) in the random draw; the fixed
// walk ABackOrderDeliveryTakenBackEachWay takes deliveries back each way besides.
inline constexpr bool kDeliveryBackInDraw = true;
// Each kind's enumerator, its name in reports and its weight in the draw, in the enum's order.
struct KindInfo {
    const char* enumerator;
    const char* name;
    int weight;
};
inline constexpr KindInfo kKinds[] = {
    {"NewInvoice", "new invoice", 30},
    {"ChangeInvoice", "change invoice", 14},
    {"CopyInvoice", "copy invoice", 6},
    {"VoidInvoice", "void invoice", 6},
    {"DeleteInvoice", "delete invoice", 6},
    {"Payment", "payment", 18},
    {"NewEntry", "new entry", 8},
    {"ChangeEntry", "change entry", 5},
    {"VoidEntry", "void entry", 3},
    {"DeleteEntry", "delete entry", 3},
    {"Reconcile", "reconcile", 1},
    {"SetupBox", "setup box", 2},
    {"StockOnHand", "stock on hand", 5},
    {"LedgerPayment", "ledger payment", 8},
    {"NewMemo", "new memo", 12},
    {"ChangeMemo", "change memo", 5},
    {"CopyMemo", "copy memo", 3},
    {"VoidMemo", "void memo", 4},
    {"DeleteMemo", "delete memo", 4},
    {"NewOrder", "new order", 8},
    {"ChangeOrder", "change order", 4},
    {"CopyOrder", "copy order", 2},
    {"VoidOrder", "void order", 3},
    {"DeleteOrder", "delete order", 3},
    {"OrderPayment", "order payment", 5},
    {"Receive", "receive", 8},
    {"VendorPayment", "vendor payment", 4},
    {"FinanceStatement", "finance statement", 2},
    {"Backup", "backup", 1},
    {"Restore", "restore", 1},
    {"Closeout", "closeout", 1},
    {"ExportImport", "export import", 1},
    {"Convert", "convert", 1},
    {"NewExpense", "new expense", 5},
    {"ChangeExpense", "change expense", 3},
    {"DeleteExpense", "delete expense", 2},
    {"RecurringInvoice", "recurring invoice", 5},
    {"RecurringRun", "recurring run", 3},
    {"BackOrderForm", "back-order form", 4},
    {"BackOrderRun", "back-order run", 2},
    {"InvoiceLines", "invoice lines", 8},
    {"MemoLines", "memo lines", 6},
    {"OrderLines", "order lines", 5},
    {"OrderPaymentRow", "order payment row", 3},
    {"LedgerRow", "ledger row", 4},
    {"VendorRow", "vendor row", 3},
    {"PartyRecord", "party record", 3},
    {"NewItem", "new item", 4},
    {"CopyItem", "copy item", 2},
    {"DeleteItem", "delete item", 2},
    {"SerialNumbers", "serial numbers", 4},
    {"KitRows", "kit rows", 4},
    {"MassChange", "mass change", 2},
    {"DeliveryBack", "delivery back", kDeliveryBackInDraw ? 6 : 0},
};
static_assert(std::size(kKinds) == size_t(Kind::Count));
inline const char* name(Kind k) { return kKinds[size_t(k)].name; }
inline const char* enumerator(Kind k) { return kKinds[size_t(k)].enumerator; }

struct Step {
    Kind kind;
    uint32_t a, b, c;
};
inline std::string describe(const Step& s) {
    return std::string(name(s.kind)) + " (" + std::to_string(s.a) + ", " + std::to_string(s.b) + ", " +
           std::to_string(s.c) + ")";
}

inline std::vector<Step> steps(uint64_t seed, size_t n) {
    std::mt19937_64 rng(seed);
    std::vector<int> weights;
    for (const auto& k : kKinds) weights.push_back(k.weight);
    std::discrete_distribution<int> kind(std::begin(weights), std::end(weights));
    std::vector<Step> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({Kind(kind(rng)), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())});
    return out;
}

// The firm the walk expects (tests/walk/firm.h makes it): customers, items with their units on
// hand (NT untracked), a serial-numbered item SER with its numbers.
struct Firm {
    static std::vector<std::string> customers() { return {"C1", "C2", "C3"}; }
    static std::vector<std::pair<std::string, double>> items() { return {{"S1", 40}, {"S3", 15}, {"NT", 5}}; }
    static constexpr const char* kSerialItem = "SER";
    static constexpr const char* kVendor = "Acme Supply";
    static std::vector<std::string> serials() {
        std::vector<std::string> out;
        for (int i = 1; i <= 40; ++i) out.push_back("SN-" + std::to_string(i));
        return out;
    }
};

// What the clerk knows of one document.
struct Line {
    std::string stock, serial;
    double quantity = 0;
};
struct Invoice {
    int32_t no = 0;
    std::string customer;
    Cents total = 0;
    bool quote = false, voided = false;
    // Made by an order for its customer (or copied from such an invoice): stored with no
    // recurring cycle at all (the invoice form's say "None"), so the closeout's new numbers,
    // which go by the cycle first, reach it before the others.
    bool blank_cycle = false;
    std::vector<Line> lines;
    std::vector<Cents> payments;  // in the order of the payment list
};

// What the clerk knows of one credit memo: its lines, each returned to stock or not.
struct MemoLine {
    std::string stock, serial;
    double quantity = 0;
    bool returned = false;
    int32_t from = 0;  // the invoice it was filled from
};
struct Memo {
    int32_t no = 0, invoice = 0;
    std::string customer;
    Cents total = 0;
    bool cash = false, voided = false;
    std::vector<MemoLine> lines;
};

// Steps whose variants meet a fault still open: off in the draw until it is mended.
// A line's change on a saved invoice (mended: on in the draw).
inline constexpr bool kChangeSavedLines = true;
// The back-order charge flipped between steps, after lines back-ordered units under the other
// setting (a line the clerk lets go beyond what is on hand, or one whose stock the other station
// sold): the folder check takes a line's charge under either setting.
inline constexpr bool kFlipBackOrderCharge = true;
// A payment typed on the customer's ledger against an invoice (it follows the invoice when its
// customer is changed).
inline constexpr bool kLedgerPaymentOnInvoice = true;
inline constexpr bool kMemoFillCorrected = true;   // a new memo's fill corrected to another invoice
inline constexpr bool kMemoInvoiceChanged = true;  // a saved memo's invoice number changed
inline constexpr bool kMemoSerialFill = true;      // a memo filled from an invoice of serial numbers
inline constexpr bool kCreditedCustomerChanged = true;   // a credited invoice's customer changed
inline constexpr bool kCreditedDeletedWithoutGoods = true;   // a credited invoice deleted, its goods kept out
// An invoice of a line that added its item to stock deleted without its goods back (mended: its
// lines' back order goes with them).
inline constexpr bool kNewItemDeletedWithoutGoods = true;
inline constexpr bool kOrderLineChanged = true;    // an order's line raised, lowered or deleted
inline constexpr bool kOrderDeleteKeepsOnOrder = true;  // an order deleted, its units kept on order
// The customer of an invoice whose units a back-order run delivered changed (mended: refused
// while the delivery stands).
inline constexpr bool kDeliveredCustomerChanged = true;
// A closeout while the clerk's recurring invoices are on file (mended: the walk's model gave them
// new numbers, and took the closeout's refusal of numbers reaching one for a fault).
inline constexpr bool kCloseoutBesideRecurring = true;
// Kits taking more of a component than it has on hand (a row stored or raised, kits added; mended:
// an invoice deleted without its goods takes its lines' back order along).
inline constexpr bool kKitsBeyondOnHand = true;

// What the clerk knows of one purchase order: its lines (one an item) and, once receiving has
// made them, each item's row: what it still has due and what was entered and not posted.
struct OrderLine {
    std::string stock;
    double quantity = 0;
};
struct ReceiptRow {
    double due = 0, pending = 0;
};
struct Order {
    int32_t no = 0;
    Cents total = 0;
    std::vector<Cents> payments;
    bool voided = false, received = false;
    std::vector<OrderLine> lines;
    std::map<std::string, ReceiptRow> rows;
};

// How long a window may take to open or close on a loaded machine.
inline constexpr std::chrono::seconds kWait{5};

class Clerk {
public:
    Clerk(std::shared_ptr<Headless> ui, std::filesystem::path data) : ui_(std::move(ui)), data_(std::move(data)) {
        for (const auto& c : Firm::customers()) model.customer_balance[c] = 0, model.received[c] = 0;
        model.vendor_balance[Firm::kVendor] = 0;
        model.paid_out[Firm::kVendor] = 0;
        for (const auto& [no, on_hand] : Firm::items()) model.on_order[no] = 0;
        for (const auto& [no, on_hand] : Firm::items()) model.on_hand[no] = on_hand;
        model.on_hand["S2"] = 0;    // the firm's item with nothing on hand, a kit's component at times
        model.on_hand[kKit] = 6;    // the firm's kit, of no component rows at first
        model.on_hand[Firm::kSerialItem] = double(Firm::serials().size());
        for (const auto& s : Firm::serials()) model.serial_sold[{Firm::kSerialItem, s}] = false;
        book_figures();
    }

    invariants::Expected model;
    // At one of two stations: what the clerk's model holds is its own work, not the folder's.
    bool two_stations = false;
    std::string failure;             // why the last step could not be made as a person makes it
    std::vector<std::string> lines;  // what the clerk did, one line an action, every step so far

    // Makes the step; false when the windows did not behave as a person may expect (a window
    // that did not open or settle, a box left unanswered): `failure` says which.
    bool apply(const Step& s) {
        failure.clear();
        rng_.seed(s.a ^ (uint64_t(s.b) << 32) ^ s.c);
        bool ok = false;
        try {
            switch (s.kind) {
            case Kind::NewInvoice: ok = new_invoice(false); break;
            case Kind::ChangeInvoice: ok = change_invoice(); break;
            case Kind::CopyInvoice: ok = new_invoice(true); break;
            case Kind::VoidInvoice: ok = void_invoice(); break;
            case Kind::DeleteInvoice: ok = delete_invoice(); break;
            case Kind::Payment: ok = payment(); break;
            case Kind::NewEntry: ok = new_entry(); break;
            case Kind::ChangeEntry: ok = change_entry(); break;
            case Kind::VoidEntry: ok = void_entry(); break;
            case Kind::DeleteEntry: ok = delete_entry(); break;
            case Kind::Reconcile: ok = reconcile(); break;
            case Kind::SetupBox: ok = setup_box(); break;
            case Kind::StockOnHand: ok = stock_on_hand(); break;
            case Kind::LedgerPayment: ok = ledger_payment(); break;
            case Kind::NewMemo: ok = new_memo(false); break;
            case Kind::ChangeMemo: ok = change_memo(); break;
            case Kind::CopyMemo: ok = new_memo(true); break;
            case Kind::VoidMemo: ok = void_memo(); break;
            case Kind::DeleteMemo: ok = delete_memo(); break;
            case Kind::NewOrder: ok = new_order(false); break;
            case Kind::ChangeOrder: ok = change_order(); break;
            case Kind::CopyOrder: ok = new_order(true); break;
            case Kind::VoidOrder: ok = void_order(); break;
            case Kind::DeleteOrder: ok = delete_order(); break;
            case Kind::OrderPayment: ok = order_payment(); break;
            case Kind::Receive: ok = receive_order(); break;
            case Kind::VendorPayment: ok = vendor_payment(); break;
            case Kind::FinanceStatement: ok = finance_statement(); break;
            case Kind::Backup: ok = backup(); break;
            case Kind::Restore: ok = restore(); break;
            case Kind::Closeout: ok = closeout(); break;
            case Kind::ExportImport: ok = export_import(); break;
            case Kind::Convert: ok = convert(); break;
            case Kind::NewExpense: ok = new_expense(); break;
            case Kind::ChangeExpense: ok = change_expense(); break;
            case Kind::DeleteExpense: ok = delete_expense(); break;
            case Kind::RecurringInvoice: ok = recurring_invoice(); break;
            case Kind::RecurringRun: ok = recurring_run(); break;
            case Kind::BackOrderForm: ok = back_order_form(); break;
            case Kind::BackOrderRun: ok = back_order_run(); break;
            case Kind::InvoiceLines: ok = invoice_lines(); break;
            case Kind::MemoLines: ok = memo_lines(); break;
            case Kind::OrderLines: ok = order_lines(); break;
            case Kind::OrderPaymentRow: ok = order_payment_row(); break;
            case Kind::LedgerRow: ok = ledger_row(); break;
            case Kind::VendorRow: ok = vendor_ledger_row(); break;
            case Kind::PartyRecord: ok = party_record(); break;
            case Kind::NewItem: ok = new_item(); break;
            case Kind::CopyItem: ok = copy_item(); break;
            case Kind::DeleteItem: ok = delete_item(); break;
            case Kind::SerialNumbers: ok = serial_numbers(); break;
            case Kind::KitRows: ok = kit_rows(); break;
            case Kind::MassChange: ok = mass_change(); break;
            case Kind::DeliveryBack: ok = delivery_back(); break;
            case Kind::Count: ok = true; break;
            }
        } catch (const std::exception& e) {
            ok = fail(std::string("the windows threw: ") + e.what());
        }
        // Whatever the step left open is closed, so the folder is checked at a quiet point.
        if (!close_everything() && ok) ok = fail("a window did not close");
        return ok;
    }

private:
    // ---- the clerk's hands: each action recorded as a line ----
    void note(const Driven& w, const std::string& control, const std::string& action, const std::string& value = {}) {
        std::string l = (w ? w.caption() : std::string("?")) + " | " + control + " | " + action;
        if (!value.empty()) l += " | " + value;
        said(std::move(l));
    }
    // CLERK_TRACE in the environment prints every line as the clerk acts, with the time since
    // the line before.
    void said(std::string l) {
        static const bool trace = std::getenv("CLERK_TRACE") != nullptr;
        if (trace) {
            const auto now = std::chrono::steady_clock::now();
            std::fprintf(stderr, "  %6.1f ms | %s\n", std::chrono::duration<double, std::milli>(now - last_said_).count(), l.c_str());
            last_said_ = now;
        }
        lines.push_back(std::move(l));
    }
    std::chrono::steady_clock::time_point last_said_ = std::chrono::steady_clock::now();
    bool fail(const std::string& why) {
        if (failure.empty()) failure = why;
        return false;
    }
    // Answers every box the windows show now: a question by the step's draw among the answers
    // `prefer` names for its caption (else its first button), a notice by its only button.
    bool answer_boxes(const std::map<std::string, int>& prefer = {}) {
        for (int guard = 0; guard < 20; ++guard) {
            auto box = ui_->wait_message("", std::chrono::milliseconds(0));
            if (!box) return true;
            int answer = 0;
            for (const auto& [caption, a] : prefer)
                if (rt::ui::headless::caption_matches(box->caption, caption)) answer = a;
            // An answer the box does not offer (a notice under a question's caption) is its first button.
            if (answer && box->button_texts.empty() && !(box->buttons & answer)) answer = 0;
            if (!answer) answer = box->button_texts.empty() ? first_button(box->buttons) : 1;
            said("message \"" + box->caption + "\": " + box->text + " | answer | " + button_name(*box, answer));
            last_messages_.push_back(box->caption + ": " + box->text);
            // A box that only tells, not for information: a refusal or a failure.
            if (box->button_texts.empty() && !(box->buttons & (rt::Button::Yes | rt::Button::No)) &&
                box->icon != rt::Icon::Asterisk)
                last_notices_.push_back(box->caption + ": " + box->text);
            if (!ui_->answer(box->caption, answer)) return fail("the box \"" + box->caption + "\" did not take its answer");
        }
        return fail("the windows asked more than twenty questions in a row");
    }
    static int first_button(int buttons) {
        for (int b : {rt::Button::Yes, rt::Button::Ok, rt::Button::Retry, rt::Button::Ignore, rt::Button::No,
                      rt::Button::Cancel, rt::Button::Abort})
            if (buttons & b) return b;
        return rt::Button::Ok;
    }
    static std::string button_name(const rt::MessageRequest& r, int b) {
        if (!r.button_texts.empty()) return b >= 1 && size_t(b) <= r.button_texts.size() ? r.button_texts[size_t(b - 1)] : "?";
        switch (b) {
        case rt::Button::Ok: return "Ok";
        case rt::Button::Yes: return "Yes";
        case rt::Button::No: return "No";
        case rt::Button::Cancel: return "Cancel";
        case rt::Button::Abort: return "Abort";
        case rt::Button::Retry: return "Retry";
        case rt::Button::Ignore: return "Ignore";
        }
        return std::to_string(b);
    }
    bool type(Driven& w, const std::string& control, const std::string& text, const std::map<std::string, int>& prefer = {}) {
        note(w, control, "type", text);
        if (!w.type(control, text)) return fail("could not type into " + control + " of " + w.caption());
        return answer_boxes(prefer);
    }
    bool check(Driven& w, const std::string& control, bool on) {
        note(w, control, on ? "check" : "uncheck");
        if (!w.check(control, on)) return fail("could not check " + control + " of " + w.caption());
        return answer_boxes();
    }
    bool press(Driven& w, const std::string& control, const std::map<std::string, int>& prefer = {}) {
        note(w, control, "press");
        const std::string caption = w.caption();
        if (!w.press(control)) return fail("could not press " + control + " of " + caption);
        if (const PostingButton* b = posting_button(caption, control)) button_coverage::pressed(b->window, b->control);
        return answer_boxes(prefer);
    }
    bool choose(Driven& w, const std::string& control, const std::string& text) {
        note(w, control, "choose", text);
        if (!w.choose(control, text)) return fail("could not choose " + text + " in " + control + " of " + w.caption());
        return answer_boxes();
    }
    bool select(Driven& w, const std::string& list, int row) {
        note(w, list, "select row", std::to_string(row));
        if (!w.select_row(list, row)) return fail("could not select row " + std::to_string(row) + " of " + list);
        return answer_boxes();
    }
    Driven wait(const std::string& caption) {
        auto w = ui_->wait_window(caption, kWait);
        if (!w) fail("the window \"" + caption + "\" did not open");
        return w;
    }
    Driven wait_any(const std::vector<std::string>& captions) {
        Driven found;
        ui_->wait_for(
            [&] {
                for (const auto& c : captions)
                    if (auto w = ui_->window(c)) return (found = ui_->wait_window(c, kWait)), true;
                return false;
            },
            kWait);
        if (!found) fail("none of the windows \"" + captions.front() + "\"... opened");
        return found;
    }
    // Every window closed as a person would (Cancel where there is one, else the close box),
    // its questions answered with No: nothing more is saved by leaving.
    bool close_everything() {
        for (int guard = 0; guard < 20; ++guard) {
            answer_boxes({{"*", rt::Button::No}});
            auto open = ui_->windows();
            if (open.empty()) return rt::wait_all_threads(kWait);
            Driven w(ui_.get(), open.back()->id);
            note(w, "", "close");
            w.close();
            ui_->wait_closed(w, std::chrono::milliseconds(200));
        }
        return ui_->windows().empty();
    }
    Driven open_menu(const std::string& procedure, const std::string& caption) {
        const rt::ProcedureInfo* p = rt::find_procedure(procedure);
        if (!p) {
            fail("no procedure " + procedure);
            return {};
        }
        said("menu | " + (p->caption.empty() ? procedure : p->caption));
        rt::START(p->run);
        return wait(caption);
    }
    template <class T>
    T pick(const std::vector<T>& v) { return v[rng_() % v.size()]; }
    bool chance(int percent) { return int(rng_() % 100) < percent; }

    static Cents money(const std::string& shown) { return domain::to_cents(rt::to_number(rt::trim(shown))); }
    static std::string amount_text(Cents c) {
        char b[32];
        std::snprintf(b, sizeof b, "%lld.%02lld", (long long)(c / 100), (long long)(c % 100));
        return b;
    }

    // ---- the model ----
    // Whether the model follows the item's on hand: the firm's items but NT, and the clerk's own but
    // the untracked; an item a line added to stock is the folder check's alone.
    bool tracked(const std::string& stock) const {
        auto own = items_.find(stock);
        return stock != "NT" && !new_items_.count(stock) && (own == items_.end() || !own->second.untracked);
    }
    void sell(const Invoice& inv, double sign) {
        for (const auto& l : inv.lines) {
            if (tracked(l.stock)) model.on_hand[l.stock] -= sign * l.quantity;
            if (!l.serial.empty()) sell_serial(l.stock, l.serial, inv.no, sign);
        }
    }
    Cents paid(const Invoice& inv) const {
        Cents p = 0;
        for (Cents c : inv.payments) p += c;
        return p;
    }
    // What a saved invoice adds to the books: its charge, its goods out, its payments.
    void book(const Invoice& inv, double sign) {
        if (inv.quote || inv.voided) return;
        model.customer_balance[inv.customer] += Cents(sign) * (inv.total - paid(inv));
        model.received[inv.customer] += Cents(sign) * paid(inv);
        sell(inv, sign);
    }
    Invoice* find(int32_t no) {
        auto it = invoices_.find(no);
        return it == invoices_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> free_serials() const {
        std::vector<std::string> out;
        for (const auto& [key, sold] : model.serial_sold)
            if (!sold && !pending_serials_.count(key.second)) out.push_back(key.second);
        return out;
    }

    // ---- the invoice browse ----
    Driven open_invoices() { return open_menu("BRW:INVOICE", "Invoices..."); }
    // The row (from 1) of the list that shows invoice `no`, 0 when none does.
    static int invoice_row(Driven& browse, int32_t no) {
        const auto col = browse.column("?LIST", 3);
        for (size_t r = 0; r < col.size(); ++r)
            if (int32_t(rt::to_number(col[r])) == no) return int(r) + 1;
        return 0;
    }
    // A row of the list chosen by the draw, and the invoice number it shows (0 when empty).
    int32_t choose_invoice(Driven& browse, const std::function<bool(const Invoice&)>& want = {}) {
        auto col = browse.column("?LIST", 3);
        std::vector<int> rows;
        for (size_t i = 0; i < col.size(); ++i) {
            const Invoice* inv = find(int32_t(rt::to_number(col[i])));
            if (inv && (!want || want(*inv))) rows.push_back(int(i) + 1);
        }
        if (rows.empty()) return 0;
        const int row = pick(rows);
        if (!select(browse, "?LIST", row)) return 0;
        return int32_t(rt::to_number(col[size_t(row - 1)]));
    }

    // ---- the invoice form ----
    // Lines through the line form, each of stock and quantity (a serial number where the item
    // has them), within what the model holds on hand.
    bool add_lines(Driven& form, Invoice& inv, int n) {
        if (form.disabled("?INSERT")) return true;  // paid up: the lines stay as they are
        if (!press(form, "?INSERT")) return false;
        auto f = wait("Add Items to the Invoice...");
        if (!f) return false;
        for (int i = 0; i < n; ++i) {
            Line l;
            // With the setup adding new items (the clerk's own setting: at two stations the other
            // clerk may have turned it back), a stock number stock does not know, described and
            // priced here, and added to stock when the form asks.
            if (adds_new_items_ && !two_stations && !inv.quote && chance(5)) {
                if (!new_item_line(f, l)) return false;
                inv.lines.push_back(l);
                continue;
            }
            // A recurring invoice takes none: its renewal sells numbers the clerk cannot tell.
            const bool serial = chance(20) && !free_serials().empty() && !recurs(form);
            if (serial) {
                l.stock = Firm::kSerialItem;
                l.serial = pick(free_serials());
                l.quantity = 1;
            } else {
                l.stock = line_stock(!recurs(form));
                const double left = model.on_hand[l.stock] - pending_[l.stock];
                l.quantity = double(1 + rng_() % 4);
                if (tracked(l.stock) && left < l.quantity) continue;  // the clerk sells what is there
            }
            if (!type(f, "?DEC:STOCKNO", l.stock)) return false;
            if (serial && !pick_serial(f, l)) return false;
            if (serial && l.serial.empty()) {
                if (!press(f, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
                return ui_->wait_closed(f, kWait) || fail("the line form did not close");
            }
            if (!serial && !type(f, "?DEC:QUANTITY", rt::trim(std::to_string(int(l.quantity))))) return false;
            last_messages_.clear();
            if (!press(f, "?OK")) return false;
            // The number the picker offered was sold at the other station since, or is on
            // another line of this invoice (a memo returned that line's sale): the line is
            // refused, nothing stored, and the clerk gives it up.
            if (serial && sold_elsewhere(l.serial)) {
                if (!press(f, "?CANCEL", {{"Update Cancelled", rt::Button::No}})) return false;
                return ui_->wait_closed(f, kWait) || fail("the line form did not close");
            }
            if (tracked(l.stock)) pending_[l.stock] += l.quantity;
            if (!l.serial.empty()) pending_serials_.insert(l.serial);
            inv.lines.push_back(l);
        }
        if (!press(f, "?CANCEL")) return false;
        return ui_->wait_closed(f, kWait) || fail("the line form did not close");
    }
    bool sold_elsewhere(const std::string& serial) const {
        for (const auto& m : last_messages_)
            if (m.find("Serial # " + serial + " ") != std::string::npos && m.find("cannot sell it") != std::string::npos)
                return true;
        return false;
    }
    bool recurs(const Driven& form) const {
        const std::string cycle = rt::CLIP(form.text("?INV:DISPLAYREBILLCYCLE"));
        return !cycle.empty() && cycle != "None";
    }
    // A line of an item stock does not know: its number, words, price and quantity typed, OK, and
    // "add it to your Inventory?" answered Yes (the item added with the line) or No (the line
    // stored naming an item stock does not hold, as the form lets it).
    bool new_item_line(Driven& f, Line& l) {
        const std::string stock = "NEW" + std::to_string(++new_item_count_);
        l = Line{stock, {}, double(1 + rng_() % 3)};
        const bool yes = chance(85);
        if (!type(f, "?DEC:STOCKNO", stock)) return false;
        if (!type(f, "?DEC:DESCRIPTION", "New item " + stock)) return false;
        if (!f.disabled("?DEC:PRICE:2") && !type(f, "?DEC:PRICE:2", "12.50")) return false;
        if (!type(f, "?DEC:QUANTITY", rt::trim(std::to_string(int(l.quantity))))) return false;
        if (!press(f, "?OK", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
        new_items_.insert(stock);  // whatever the answer: the model never follows its on hand
        return true;
    }
    // The serial-number picker the stock number opened: one number the model holds in stock
    // tagged, the picker closed (l.serial empty when it offered none the clerk may sell).
    bool pick_serial(Driven& line_form, Line& l) {
        l.serial.clear();
        auto picker = wait("Select Serial #'(s)...");
        if (!picker) return false;
        const auto offered = picker.column("?LIST", 2);
        std::vector<int> rows;
        for (size_t i = 0; i < offered.size(); ++i) {
            const std::string no = rt::CLIP(offered[i]);
            auto it = model.serial_sold.find({Firm::kSerialItem, no});
            if (it != model.serial_sold.end() && !it->second && !pending_serials_.count(no)) rows.push_back(int(i) + 1);
        }
        if (!rows.empty()) {
            const int row = pick(rows);
            if (!select(picker, "?LIST", row) || !press(picker, "?TAGONE")) return false;
            l.serial = rt::CLIP(offered[size_t(row - 1)]);
        }
        last_messages_.clear();
        if (!press(picker, "?CLOSE")) return false;
        if (!ui_->wait_closed(picker, kWait)) return fail("the serial-number picker did not close");
        // The other station sold the number since the picker listed it: the line took none.
        for (const auto& m : last_messages_)
            if (m.find("no longer in stock") != std::string::npos) l.serial.clear();
        if (!l.serial.empty() && rt::CLIP(line_form.text("?DEC:SERIALNO")) != l.serial)
            return fail("the line form shows serial number " + line_form.text("?DEC:SERIALNO") + ", not the one tagged, " + l.serial);
        return true;
    }
    bool quote_box(Driven& form, Invoice& inv) {
        if (form.disabled("?INV:QUOTES") || form.hidden("?INV:QUOTES")) return true;
        const bool on = !inv.quote;
        if (!check(form, "?INV:QUOTES", on)) return false;
        inv.quote = form.value("?INV:QUOTES") == "1";
        return true;
    }
    // Payment from the form: the payment list opens, a payment is added, the list closed.
    // Payment saves a saved invoice first, as the form then holds it (another customer, its
    // lines, the quote box), and its payment is written at once: whatever becomes of the form,
    // that save stands. `saved` (the invoice as saved) becomes the form's invoice with its
    // payments, its total as the form shows it once the list is closed, and the model books it.
    bool form_payment(Driven& form, Invoice& inv, Invoice* saved = nullptr) {
        if (form.disabled("?PAYMENTBUTTON") || form.hidden("?PAYMENTBUTTON")) return true;
        last_messages_.clear();
        if (!press(form, "?PAYMENTBUTTON")) return false;
        // The save Payment makes first may be refused (a message, the form left as it was): then
        // no list opens and nothing is written.
        if (!last_messages_.empty() &&
            !ui_->wait_window("Browse Invoice Payment History of Invoice #: *", std::chrono::milliseconds(500)))
            return true;
        auto list = wait("Browse Invoice Payment History of Invoice #: *");
        if (!list) return false;
        if (!add_payment(list, inv)) return false;
        note(list, "", "close");
        list.close();
        if (!ui_->wait_closed(list, kWait)) return fail("the payment list did not close");
        if (saved) {
            inv.total = money(form.text("?INV:TOTALDUE"));
            book(*saved, -1);
            *saved = inv;
            book(*saved, +1);
            invoices_[saved->no] = *saved;
        }
        return true;
    }
    // A payment added; on a new invoice's list the one button (Change, captioned Add) adds its
    // payment, then changes it.
    bool add_payment(Driven& list, Invoice& inv) {
        const bool one_button = list.hidden("?INSERT");
        const std::string button = one_button ? "?CHANGE" : "?INSERT";
        if (list.disabled(button)) return true;
        if (!press(list, button)) return false;
        auto f = wait_any({"Add Finance Information...", "Change Finance Information..."});
        if (!f) return false;
        const bool replaces = one_button && !inv.payments.empty();  // the form changes that payment
        const Cents offered = money(f.text("?FIN:AMOUNTPAID"));
        Cents amount = offered;
        if (chance(50) && offered > 100) amount = Cents(100 + rng_() % uint64_t(offered - 99));
        if (amount != offered && !type(f, "?FIN:AMOUNTPAID", amount_text(amount))) return false;
        if (!press(f, "?OK")) return false;
        if (f.is_open()) return give_up_form(f);  // refused: nothing paid
        if (replaces) inv.payments.pop_back();
        inv.payments.push_back(amount);
        return true;
    }

    // Add (or Copy): every field in the draw's order, then OK, Cancel or the close box.
    bool new_invoice(bool copy) {
        auto browse = open_invoices();
        if (!browse) return false;
        int32_t from = 0;
        Invoice inv;
        if (copy) {
            from = choose_invoice(browse, [](const Invoice& i) { return !i.voided; });
            if (!from) return true;
            const Invoice& src = *find(from);
            bool serials = false;
            for (const auto& l : src.lines) serials = serials || !l.serial.empty();
            // A copy sells the same goods again: only what the stock still serves.
            std::map<std::string, double> need;
            for (const auto& l : src.lines) need[l.stock] += l.quantity;
            for (const auto& [stock, q] : need)
                if (tracked(stock) && model.on_hand[stock] < q) return true;
            if (serials) return true;  // a serial number is sold once
            if (!press(browse, "?COPYBUTTON")) return false;
            inv.customer = src.customer;
            inv.lines = src.lines;
            inv.quote = src.quote;
            inv.blank_cycle = src.blank_cycle;  // the copy keeps its source's cycle text
        } else if (!press(browse, "?INSERT")) {
            return false;
        }
        auto form = wait("Add an Invoice...");
        if (!form) return false;
        inv.no = int32_t(rt::to_number(form.text("?INV:INVOICENO")));
        if (copy) inv.customer = rt::CLIP(form.text("?INV:CUSTOMERNO"));
        pending_.clear();
        pending_serials_.clear();
        if (!copy) {
            inv.customer = pick(Firm::customers());
            if (!type(form, "?INV:CUSTOMERNO", inv.customer, {{"*", rt::Button::No}})) return false;
        }
        // The other fields in the draw's order: lines, the quote box, a payment, the customer again.
        std::vector<int> order = {0, 1, 2, 3};
        std::shuffle(order.begin(), order.end(), rng_);
        for (int what : order) {
            bool ok = true;
            switch (what) {
            case 0: ok = add_lines(form, inv, 1 + int(rng_() % 3)); break;
            case 1: ok = chance(25) ? quote_box(form, inv) : true; break;
            case 2: ok = chance(25) ? form_payment(form, inv) : true; break;
            case 3:
                if (chance(20) && !form.disabled("?INV:CUSTOMERNO")) {
                    inv.customer = pick(Firm::customers());
                    ok = type(form, "?INV:CUSTOMERNO", inv.customer, {{"*", rt::Button::No}});
                }
                break;
            }
            if (!ok) return false;
        }
        return finish(form, inv, nullptr, browse);
    }

    // The form's ending in the draw: OK (the save, which the windows may refuse), Cancel or the
    // close box. The model books what a save writes, and nothing else.
    bool finish(Driven& form, Invoice& inv, const Invoice* before, Driven& browse) {
        const int end = int(rng_() % 10);
        inv.total = money(form.text("?INV:TOTALDUE"));
        if (end < 7) {
            if (!press(form, "?OK", {{"*", rt::Button::No}})) return false;
            if (form.is_open()) {
                // Refused: the clerk gives it up.
                said("(the save was refused)");
                return give_up(form, inv, before, browse);
            }
            if (before) book(*before, -1);
            book(inv, +1);
            invoices_[inv.no] = inv;
            return true;
        }
        if (end == 9) {
            // The close box asks: Yes saves, No gives the form up, Cancel keeps it open.
            const int answer = pick(std::vector<int>{rt::Button::Yes, rt::Button::No, rt::Button::Cancel});
            note(form, "", "close");
            last_messages_.clear();
            if (!form.close()) return fail("the form did not take its close box");
            if (!answer_boxes({{"Update Cancelled", answer}, {"*", rt::Button::No}})) return false;
            if (!form.is_open()) {
                // Unasked (nothing typed since it opened), the form gave its document up.
                if (answer != rt::Button::Yes || !asked_to_save()) return given_up(browse, inv, before);
                if (before) book(*before, -1);
                book(inv, +1);
                invoices_[inv.no] = inv;
                return true;
            }
        }
        return give_up(form, inv, before, browse);
    }
    // Cancel: a new invoice leaves nothing; a changed one keeps what its line forms stored.
    bool give_up(Driven& form, Invoice& inv, const Invoice* before, Driven& browse) {
        if (!press(form, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
        if (!ui_->wait_closed(form, kWait)) return fail("the given-up form did not close");
        return given_up(browse, inv, before);
    }
    // A changed invoice given up keeps the lines its line forms stored, its totals following
    // them, as the browse shows; what was typed in its header is dropped. A line stored again as
    // it was is priced again (its back order from the stock now, under the setting now, which the
    // other station may have flipped): the total is read from the browse whatever the lines.
    bool given_up(Driven& browse, const Invoice& inv, const Invoice* before) {
        if (!before) return true;
        Invoice kept = *before;
        kept.lines = inv.lines;
        const auto headers = browse.headers("?LIST");
        const auto at = std::find(headers.begin(), headers.end(), "Total");
        if (at == headers.end()) return fail("the invoice list shows no Total");
        const auto numbers = browse.column("?LIST", 3);
        const auto totals = browse.column("?LIST", int(at - headers.begin()) + 1);
        bool found = false;
        for (size_t r = 0; r < numbers.size() && r < totals.size(); ++r)
            if (int32_t(rt::to_number(numbers[r])) == kept.no) kept.total = money(totals[r]), found = true;
        if (!found) return fail("the given-up invoice " + std::to_string(kept.no) + " is not listed");
        if (kept.total == before->total && kept.lines.size() == before->lines.size() && !line_changed(kept, *before))
            return true;
        said("(invoice " + std::to_string(kept.no) + " listed at " + amount_text(kept.total) + ")");
        book(*before, -1);
        book(kept, +1);
        invoices_[kept.no] = kept;
        return true;
    }

    // Whether the form's close box asked to save (last_messages_ cleared before the close).
    bool asked_to_save() const {
        for (const auto& m : last_messages_)
            if (m.rfind("Update Cancelled", 0) == 0) return true;
        return false;
    }
    static bool line_changed(const Invoice& a, const Invoice& b) {
        for (size_t i = 0; i < a.lines.size() && i < b.lines.size(); ++i)
            if (a.lines[i].quantity != b.lines[i].quantity || a.lines[i].stock != b.lines[i].stock ||
                a.lines[i].serial != b.lines[i].serial)
                return true;
        return false;
    }

    // A form whose save was refused, given up with Cancel.
    bool give_up_form(Driven& f, const char* why = "the save was refused") {
        said(std::string("(") + why + ")");
        if (!press(f, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
        return ui_->wait_closed(f, std::chrono::seconds(5)) || fail("the form " + f.caption() + " did not close on Cancel");
    }

    bool change_invoice() {
        auto browse = open_invoices();
        if (!browse) return false;
        const int32_t no = choose_invoice(browse, [](const Invoice& i) { return !i.voided; });
        if (!no) return true;
        Invoice before = *find(no);
        if (!press(browse, "?CHANGE")) return false;
        auto form = wait("Change the Invoice...");
        if (!form) return false;
        Invoice inv = before;
        pending_.clear();
        pending_serials_.clear();
        std::vector<int> order = {0, 1, 2, 3, 4};
        std::shuffle(order.begin(), order.end(), rng_);
        for (int what : order) {
            bool ok = true;
            switch (what) {
            // A credited invoice's customer changed: the save is refused naming the memo (it
            // left the memo under the old customer before; kCreditedCustomerChanged off skips it).
            case 0:
                if (chance(40) && !form.disabled("?INV:CUSTOMERNO") && (kCreditedCustomerChanged || !credited(no)) &&
                    (kDeliveredCustomerChanged || !delivered_from_.count(no))) {
                    inv.customer = pick(Firm::customers());
                    ok = type(form, "?INV:CUSTOMERNO", inv.customer, {{"*", rt::Button::No}});
                }
                break;
            case 1: ok = chance(40) && !form.disabled("?INSERT") ? add_lines(form, inv, 1) : true; break;
            case 2: ok = kChangeSavedLines && chance(30) ? change_line(form, inv) : true; break;
            case 3: ok = chance(20) ? quote_box(form, inv) : true; break;
            case 4: ok = chance(20) ? form_payment(form, inv, &before) : true; break;
            }
            if (!ok) return false;
        }
        return finish(form, inv, &before, browse);
    }
    // A line's quantity changed through the line form (a serial line stays as it is).
    bool change_line(Driven& form, Invoice& inv) {
        const auto rows = form.rows("?LIST");
        if (rows.empty() || rows.size() != inv.lines.size() || form.disabled("?CHANGE")) return true;
        const size_t at = rng_() % rows.size();
        Line& l = inv.lines[at];
        // Of an invoice a back-order run took units off, the model knows what each item's lines
        // hold together, not each line (tests/walk/clerk_runs.h).
        if (!l.serial.empty() || delivered_from_.count(inv.no)) return true;
        const double q = double(1 + rng_() % 4);
        if (tracked(l.stock) && model.on_hand[l.stock] - pending_[l.stock] + l.quantity < q) return true;
        if (!select(form, "?LIST", int(at) + 1)) return false;
        if (!press(form, "?CHANGE")) return false;
        auto f = wait("Change Items on the Invoice...");
        if (!f) return false;
        if (!type(f, "?DEC:QUANTITY", std::to_string(int(q)))) return false;
        if (!press(f, "?OK")) return false;
        if (!ui_->wait_closed(f, kWait)) return fail("the line form did not close on OK");
        if (tracked(l.stock)) pending_[l.stock] += q - l.quantity;
        l.quantity = q;
        return true;
    }

    bool void_invoice() {
        auto browse = open_invoices();
        if (!browse) return false;
        const int32_t no = choose_invoice(browse, [](const Invoice& i) { return !i.voided && !i.quote; });
        if (!no || browse.disabled("?VOIDBUTTON")) return true;
        const bool yes = chance(80);
        last_notices_.clear();
        if (!press(browse, "?VOIDBUTTON", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
        if (!yes || !last_notices_.empty()) return true;  // not asked for, or refused
        // Its credit memos go first; the payments stay on the account as the customer's credit.
        take_back_memos(no, true);
        Invoice& inv = *find(no);
        model.customer_balance[inv.customer] -= inv.total;
        sell(inv, -1);
        inv.voided = true;
        return true;
    }

    bool delete_invoice() {
        auto browse = open_invoices();
        if (!browse) return false;
        const int32_t no = choose_invoice(browse);
        if (!no || browse.disabled("?DELETE")) return true;
        Invoice inv = *find(no);
        // A credited invoice deleted without its goods back (kCreditedDeletedWithoutGoods).
        bool new_item = false;
        for (const auto& l : inv.lines) new_item = new_item || new_items_.count(l.stock);
        const bool yes = chance(80), back = chance(70) || (!kCreditedDeletedWithoutGoods && credited(no)) ||
                                            (!kNewItemDeletedWithoutGoods && new_item);
        last_notices_.clear();
        if (!press(browse, "?DELETE",
                   {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No},
                    {"Excuse me...", back ? rt::Button::Yes : rt::Button::No}}))
            return false;
        if (!yes) return true;
        bool asked = false;
        for (const auto& m : last_messages_) asked = asked || m.rfind("Excuse me...", 0) == 0;
        last_messages_.clear();
        if (!last_notices_.empty()) return true;  // refused
        // As at a void, its credit memos go and its payments stay on the books as the customer's credit.
        if (!inv.voided && !inv.quote) take_back_memos(no, back || !asked);
        if (!inv.voided && !inv.quote) {
            model.customer_balance[inv.customer] -= inv.total;
            if (back || !asked) sell(inv, -1);
        }
        invoices_.erase(no);
        return true;
    }

    bool payment() {
        auto browse = open_invoices();
        if (!browse) return false;
        const int32_t no = choose_invoice(browse, [](const Invoice& i) { return !i.voided && !i.quote; });
        if (!no || browse.disabled("?PAYMENTBUTTON")) return true;
        Invoice& inv = *find(no);
        if (!press(browse, "?PAYMENTBUTTON")) return false;
        auto list = wait("Browse Invoice Payment History of Invoice #: *");
        if (!list) return false;
        const int what = int(rng_() % 3);
        const size_t rows = list.rows("?LIST").size();
        Invoice after = inv;
        if (what == 0 || rows < 2 || inv.payments.size() + 1 != rows) {
            if (!add_payment(list, after)) return false;
        } else {
            const size_t at = 1 + rng_() % (rows - 1);  // row 1 is the invoice's own
            if (!select(list, "?LIST", int(at) + 1)) return false;
            if (what == 1) {
                if (list.disabled("?CHANGE")) return true;
                if (!press(list, "?CHANGE")) return false;
                auto f = wait("Change Finance Information...");
                if (!f) return false;
                if (f.disabled("?FIN:AMOUNTPAID")) return give_up_form(f, "the amount cannot change");
                const Cents amount = Cents(100 + rng_() % 20000);
                if (!type(f, "?FIN:AMOUNTPAID", amount_text(amount))) return false;
                if (!press(f, "?OK")) return false;
                if (f.is_open()) return give_up_form(f);  // refused
                after.payments[at - 1] = amount;
            } else {
                if (list.disabled("?DELETE")) return true;
                const bool yes = chance(85);
                if (!press(list, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}})) return false;
                if (yes) after.payments.erase(after.payments.begin() + long(at - 1));
            }
        }
        const Cents change = paid(after) - paid(inv);
        model.customer_balance[inv.customer] -= change;
        model.received[inv.customer] += change;
        inv = after;
        return true;
    }

    // ---- the check book (clerk_books.h) ----
    struct BookEntry {
        int id = 0;
        std::string kind;  // as the form's drop list names it
        Cents amount = 0;
        int32_t check_no = 0;
        bool voided = false, reconciled = false, expense = false;
    };
    static std::string entry_tag(const BookEntry& e);
    static bool records_expense(const BookEntry& e);
    void book_figures();
    Driven open_check_book();
    int choose_entry(Driven& browse, const std::function<bool(const BookEntry&)>& want);
    bool fill_entry(Driven& f, BookEntry& e, bool change);
    bool save_entry(Driven& f, bool& saved);
    Cents entry_amount(const std::string& kind);
    bool new_entry();
    bool change_entry();
    bool void_entry();
    bool delete_entry();
    bool reconcile();
    bool setup_box();
    bool stock_on_hand();
    bool choose_customer(Driven& browse, std::string& customer);
    bool ledger_payment();
    bool adds_new_items_ = false;      // the setup adds an item a line names to stock, as the clerk set it
    std::set<std::string> new_items_;  // the stock numbers of the items lines added
    int new_item_count_ = 0;
    // Statements (tests/walk/clerk_statements.h)
    bool finance_statement();
    int statement_months_ = 0;  // the months ahead the last statement covered
    std::vector<BookEntry> book_;       // in the order entered
    std::map<int, Cents> expenses_;     // by entry: the business expense a check recorded
    std::map<int32_t, Cents> vendor_expenses_;  // by order (0: on account): what its payments recorded
    int next_entry_ = 1;
    int32_t next_check_ = 1001;

    std::shared_ptr<Headless> ui_;
    std::filesystem::path data_;
    std::mt19937_64 rng_;
    std::map<int32_t, Invoice> invoices_;
    std::map<std::string, double> pending_;       // units the open form's lines hold
    std::set<std::string> pending_serials_;       // serial numbers the open form's lines hold
    std::vector<std::string> last_messages_;
    std::vector<std::string> last_notices_;  // the boxes that only told (a refusal, a notice)

    // ---- credit memos (tests/walk/clerk_documents.h) ----
    void book_memo(const Memo& m, int sign, bool goods);
    void take_back_memos(int32_t invoice_no, bool goods_out);
    bool credited(int32_t invoice) const;
    void sell_serial(const std::string& stock, const std::string& serial, int32_t invoice, double sign);
    std::map<std::string, int32_t> serial_owner_;  // the invoice a serial number is sold to (0: in stock)
    bool memo_returns(const std::string& stock, const std::string& serial, int32_t invoice) const;
    Driven open_memos();
    std::vector<int32_t> listed_memos(Driven& browse);
    int32_t choose_memo(Driven& browse, const std::function<bool(const Memo&)>& want = {});
    bool memo_lines_typed(Driven& form, Memo& m, int n);
    bool memo_invoice(Driven& form, Memo& m, bool saved);
    bool memo_kind(Driven& form);
    bool memo_shipping(Driven& form);
    void memo_as_shown(Driven& form, Memo& m);
    bool memo_finish(Driven& form, Memo& m, const Memo* before);
    bool new_memo(bool copy);
    bool change_memo();
    bool void_memo();
    bool delete_memo();
    std::map<int32_t, Memo> memos_;
    std::vector<int32_t> listed(Driven& browse, const std::string& header);

    // ---- purchase orders (tests/walk/clerk_documents.h) ----
    void recount_orders();
    std::map<std::string, double> on_order_of(const Order& o) const;
    Cents order_paid(const Order& o) const;
    Driven open_orders();
    int32_t choose_order(Driven& browse, const std::function<bool(const Order&)>& want = {});
    bool order_lines_typed(Driven& form, Order& o, int n);
    bool order_line_changed(Driven& form, Order& o);
    bool order_finish(Driven& form, Order& o, const Order* before);
    bool new_order(bool copy);
    bool order_for_customer();
    bool order_with_invoice();
    bool change_order();
    bool void_order();
    bool delete_order();
    bool order_payment();
    bool receive_order();
    std::map<int32_t, Order> orders_;
    std::map<std::string, double> orphan_on_order_;  // left on order by orders deleted without taking it off
    bool vendor_payment();
    static bool records_vendor_expense(Driven& f);
    Cents paid_on_account_ = 0;  // the vendor's payments of no order

    // ---- the whole folder (tests/walk/clerk_folder.h) ----
    bool backup();
    bool restore();
    bool closeout();
    bool recurring_listed(std::set<int32_t>& out);
    bool invoices_as_known();
    void closed_out(bool everything, bool renumber, int32_t first_number, const std::set<int32_t>& saved,
                    const std::set<int32_t>& recurring);
    bool export_import();
    bool convert();
    bool age_stock_file();
    bool long_run(Driven& w, const std::string& control, const std::map<std::string, int>& prefer);
    std::shared_ptr<const Clerk> at_backup_;  // the clerk's books as the last backup holds them
    std::string backup_name_;
    // ---- the runs and the business expenses (tests/walk/clerk_runs.h) ----
    struct Expense {
        int id = 0;
        Cents due = 0, paid = 0;
        std::string method;
    };
    Driven open_expenses();
    int choose_expense(Driven& browse);
    bool fill_expense(Driven& f, Expense& e);
    bool new_expense();
    bool change_expense();
    bool delete_expense();
    std::map<int, Expense> typed_expenses_;  // by id: the expenses the clerk typed in their own form
    int next_expense_ = 1;
    struct Recurrence {
        std::string cycle;
        int32_t date = 0;
    };
    bool tall(Driven& browse);
    std::map<int32_t, Recurrence> recurrences_from_list(Driven& browse);
    bool recurring_invoice();
    bool recurring_run();
    bool renew_exact_ = false;  // the report setup's box the renewal dates follow
    bool unknown_recurring_ = false;  // the list shows a recurring invoice the clerk does not know
    bool saved_recurring_ = false;    // a recurring invoice of the clerk's was saved
    bool back_order_form();
    bool report_setup(const std::string& box, bool on, bool& set);
    bool back_order_run();
    std::set<int32_t> delivered_from_;  // the clerk's invoices a back-order run took units off
    bool total_from_list(Invoice& inv);

    // ---- lines and ledger rows (tests/walk/clerk_lines.h) ----
    struct VendorPaid {
        int32_t order = 0;  // 0: on account
        Cents amount = 0;
        bool expense = false;  // it recorded a business expense
    };
    std::vector<VendorPaid> vendor_rows_;  // the vendor's payments the clerk made, as entered
    std::vector<std::pair<std::string, Cents>> on_account_;  // the customers' payments on account, as entered
    std::string shown_rows(Driven& list);
    bool row_deleted(Driven& list, const std::string& before, bool yes, bool& gone);
    bool line_moved(Driven& form, const std::vector<std::string>& buttons, size_t n, size_t& from, size_t& to);
    bool lines_in_order(Driven& form, int col, const std::vector<std::string>& stocks, const std::string& prefix = {});
    bool invoice_lines();
    bool invoice_line_deleted(Driven& form, Invoice& inv);
    bool memo_lines();
    bool memo_line_deleted(Driven& form, Memo& m);
    bool memo_line_changed(Driven& form, Memo& m);
    bool order_lines();
    int choose_vendor_row(Driven& list, int32_t order);
    void vendor_row_moved(size_t at, Cents amount);
    bool vendor_payment_added(Driven& list, int32_t order);
    bool vendor_row_changed(Driven& list, int32_t order);
    bool order_payment_row();
    bool vendor_ledger_row();
    bool ledger_row();
    std::vector<std::string> listed_text(Driven& browse, const std::vector<std::string>& headers);
    bool party_record();
    std::set<std::string> added_customers_, added_vendors_;  // parties the clerk added (nothing owed on their books)
    int next_party_ = 0;
    // ---- stock items (tests/walk/clerk_stock.h) ----
    static constexpr const char* kKit = "KIT";  // the firm's kit
    struct StockItem {
        std::string no;
        bool untracked = false, serials = false, kit = false, auction = false, gone = false;
        std::vector<std::string> numbers;  // its serial numbers on file
    };
    void own_tag();
    std::string maker() const;
    bool on_file(const std::string& no) const;
    bool is_kit(const std::string& no) const;
    void move_kits(const std::string& kit, double kits);
    void set_on_hand(const std::string& no, double units);
    bool components_cover(const std::string& kit, double kits, const std::string& part, double more) const;
    Driven open_stock();
    int row_of(Driven& w, const std::string& header, const std::string& value, const std::string& locator);
    bool select_item(Driven& browse, const std::string& no);
    bool ok_notices(Driven& f);
    bool close_form(Driven& f);
    bool first_units(Driven& f, double& units);
    bool add_serials(Driven& w, const std::string& button, const std::string& no, int n, std::vector<std::string>& added);
    bool new_item();
    bool copy_item();
    bool delete_item();
    bool serial_numbers();
    bool kit_rows();
    bool mass_change();
    std::map<std::string, StockItem> items_;  // the clerk's own, by stock number
    std::map<std::string, std::map<std::string, double>> kit_rows_;  // by kit: each component's quantity used
    int tag_ = 0;  // the clerk's own numbers and manufacturer
    int next_item_ = 1, next_serial_ = 1;
    // ---- the last postings (tests/walk/clerk_cover.h) ----
    std::string line_stock(bool kit);
    bool setup_box_on(const std::string& box, bool& on);
    // A back-order run's delivery: its customer and total, whether the run charged the units on
    // the lines they filled (the setup's back-order price), and the units it took off each of the
    // clerk's invoices by item (`known`: every unit it delivered came off one of them).
    struct DeliveredPart {
        int32_t from = 0;
        std::string stock;
        double units = 0;
    };
    struct Delivery {
        std::string customer;
        Cents total = 0;
        bool charged = false, known = true;
        std::vector<DeliveredPart> parts;
    };
    std::map<int32_t, Delivery> deliveries_;
    // Deliveries voided: still on file, void and of no cycle, so a closeout's new numbers reach
    // them with the others.
    std::set<int32_t> voided_deliveries_;
    // Recurring invoices a closeout kept (the clerk no longer knows them as its own): each one's
    // customer and what its payment rows pay, which stay money received while it stays.
    struct KeptRecurring {
        std::string customer;
        Cents paid = 0;
    };
    std::map<int32_t, KeptRecurring> kept_recurring_;
    std::set<int32_t> reshaped_;  // invoices a delivery came from that lost a line since
    bool delivery_back();
    bool lines_as_held(int32_t invoice);
};

// ---- running and cutting down ----

// A clerk at one of two stations sharing the folder (the factory stations::run takes): its model
// holds its own work only.
inline std::unique_ptr<Clerk> at_two_stations(const std::shared_ptr<Headless>& ui, const std::filesystem::path& data) {
    ui->clear_messages();
    ui->timeout = kWait;
    auto c = std::make_unique<Clerk>(ui, data);
    c->two_stations = true;
    return c;
}

struct Outcome {
    bool ok = true;
    size_t failed_at = 0;
    std::vector<std::string> violations;
    std::vector<std::string> lines;  // what the clerk did, to the failing step
    std::vector<size_t> step_ends;   // lines[step_ends[i-1] .. step_ends[i]) are step i's
    double step_seconds = 0, check_seconds = 0;  // the clerk's time and the checks'
};
// Runs after each step made, before the check (a test's stand-in for a faulty posting).
using After = std::function<void(const Step&)>;

// Runs the steps on a folder made anew by `reset`; the first violation (or a step the windows
// would not take) ends the run.
inline Outcome run(const std::vector<Step>& steps, const std::shared_ptr<Headless>& ui,
                   const std::filesystem::path& data, const std::function<void()>& reset, const After& after = {}) {
    reset();
    ui->clear_messages();
    ui->timeout = kWait;
    ui->timers_wait = false;  // progress windows at the pace of their work
    Outcome out;
    // The checks on a thread of their own: the files they keep open close with it before the
    // next reset replaces them.
    std::thread t([&] {
        Clerk clerk(ui, data);
        invariants::Cache cache;
        for (size_t i = 0; i < steps.size(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (wants_folder(steps[i].kind)) cache.close();
            const bool made = clerk.apply(steps[i]);
            if (made && after) after(steps[i]);
            const auto t1 = std::chrono::steady_clock::now();
            out.step_ends.push_back(clerk.lines.size());

            checking::Options options;
            options.integrity = (i + 1) % 64 == 0 || i + 1 == steps.size();
            auto found = made ? invariants::check_folder(data, clerk.model, options, &cache)
                              : std::vector<std::string>{clerk.failure};
            out.step_seconds += std::chrono::duration<double>(t1 - t0).count();
            out.check_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
            if (!found.empty()) {
                out.ok = false;
                out.failed_at = i;
                out.violations = std::move(found);
                break;
            }
        }
        out.lines = clerk.lines;
    });
    t.join();
    return out;
}

// The shortest sequence (as far as removing runs of steps, then single steps, finds) that still
// fails, from a failing one.
inline std::vector<Step> shrink(std::vector<Step> failing, const std::shared_ptr<Headless>& ui,
                                const std::filesystem::path& data, const std::function<void()>& reset,
                                const After& after = {}, std::chrono::seconds budget = std::chrono::seconds(120)) {
    return walk_support::cut_down(
        std::move(failing), [&](const std::vector<Step>& steps) { return run(steps, ui, data, reset, after); }, budget);
}

// The sequence as C++ to paste into a test, each step with the clerk's lines it made as comments,
// and what was wrong after the last.
inline std::string report(const std::vector<Step>& steps, const Outcome& o) {
    std::ostringstream s;
    s << "the shortest failing sequence found, " << steps.size() << " steps:\n"
      << "const std::vector<clerk::Step> steps = {\n";
    for (size_t i = 0; i < steps.size(); ++i) {
        const size_t from = i == 0 ? 0 : (i - 1 < o.step_ends.size() ? o.step_ends[i - 1] : o.lines.size());
        const size_t to = i < o.step_ends.size() ? o.step_ends[i] : o.lines.size();
        for (size_t l = from; l < to && l < o.lines.size(); ++l) s << "    // " << o.lines[l] << "\n";
        s << "    {clerk::Kind::" << enumerator(steps[i].kind) << ", " << steps[i].a << "u, " << steps[i].b << "u, "
          << steps[i].c << "u},\n";
    }
    s << "};\nafter which:\n" << invariants::describe(o.violations);
    return s.str();
}

}  // namespace clerk

#include "tests/walk/clerk_books.h"
#include "tests/walk/clerk_documents.h"
#include "tests/walk/clerk_statements.h"
#include "tests/walk/clerk_folder.h"
#include "tests/walk/clerk_runs.h"
#include "tests/walk/clerk_lines.h"
#include "tests/walk/clerk_stock.h"
#include "tests/walk/clerk_cover.h"
