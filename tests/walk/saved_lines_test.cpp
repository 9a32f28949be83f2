// A saved document's line changed through its line form, as the clerk does it at the screen,
// with another document of the kind saved after it: the change is stored over that line, what it
// moves follows, the folder stays sound. Invoices, credit memos and purchase orders share the
// line forms' frame, so every kind is held to it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "tables/credits/credit_windows.h"
#include "tables/purchasing/windows.h"
#include "tests/invariants/walk_firm.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

namespace {

using rt::ui::headless::Driven;

constexpr std::chrono::seconds kWait{5};

// One document kind as the clerk reaches it.
struct Kind {
    const char* name;
    const char* add_caption;
    const char* change_caption;
    const char* party;   // the customer's field; nullptr: the document's party is given
    const char* number;  // the document's number as its form shows it
    const char* add_line;
    const char* change_line;
    const char* stock;
    const char* quantity;
    // Opens the kind's form to add a document, or to change document `no`.
    std::function<void()> add;
    std::function<void(int32_t)> change;
    // The units of each item the document's lines hold as stored.
    std::function<std::map<std::string, double>(int32_t)> lines;
    // The item's figure a line of the document moves, signed so that more units raise it.
    std::function<double(const StockRecord&)> figure;
};

// The units of each item the document's lines hold as stored.
inline const std::string& stock_of(const DescriptionRecord& l) { return l.StockNo; }
inline const std::string& stock_of(const CrscriptionRecord& l) { return l.STOCKNO; }
inline const std::string& stock_of(const PurDescriptionRecord& l) { return l.StockNo; }

template <class R, class Match>
std::map<std::string, double> stored_quantities(abc::FileManager* file, R& buffer, Match match) {
    EXPECT_EQ(file->Open(), abc::Level::Benign);
    std::map<std::string, double> q;
    rt::file::SET(file->file());
    while (file->TryNext() == abc::Level::Benign)
        if (match()) q[rt::CLIP(stock_of(buffer))] += buffer.QUANTITY;
    file->Close();
    return q;
}

const Kind& invoices() {
    static const Kind k{
        "invoice", "Add an Invoice...", "Change the Invoice...", "?INV:CUSTOMERNO", "?INV:INVOICENO",
        "Add Items to the Invoice...", "Change Items on the Invoice...", "?DEC:STOCKNO", "?DEC:QUANTITY",
        // Through the browse, as the clerk does.
        [] { rt::START(rt::find_procedure("BRW:INVOICE")->run); },
        [](int32_t) { rt::START(rt::find_procedure("BRW:INVOICE")->run); },
        [](int32_t no) { return stored_quantities(ACCESS_DESCRIPTION, DEC, [&] { return DEC.InvoiceNo == no; }); },
        [](const StockRecord& s) { return -s.AmountInStock; }};
    return k;
}

const Kind& credit_memos() {
    static const Kind k{
        "credit memo", "Add a Credit Memo...", "Change a Credit Memo...", "?CRE:CUSTOMERNO", "?CRE:CREDITMEMONO",
        "Add Items to the Credit Memo...", "Change Items on the Credit Memo...", "?CRS:STOCKNO", "?CRS:QUANTITY",
        [] {
            rt::START([] {
                GLO.NEWCREDITMEMO = 1;
                UPD_CREDITMEMO();
            });
        },
        [](int32_t no) {
            rt::START([no] {
                ACCESS_CREDIT->Open();
                CRE = {};
                CRE.CreditMemoNo = no;
                EXPECT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
                GLOBALREQUEST = abc::Request::Change;
                UPD_CREDITMEMO();
                ACCESS_CREDIT->Close();
            });
        },
        [](int32_t no) { return stored_quantities(ACCESS_CRSCRIPTION, CRS, [&] { return CRS.CreditMemoNo == no; }); },
        [](const StockRecord& s) { return s.AmountInStock; }};
    return k;
}

const Kind& orders() {
    static const Kind k{
        "purchase order", "Add a Purchase Order...", "Change a Purchase Order...", nullptr, "?PUR:PORDERNO",
        "Add Items to Purchase Order...", "Change Items on Purchase Order...", "?PUD:STOCKNO", "?PUD:QUANTITY",
        [] {
            rt::START([] {
                GLO.VENDORACCOUNTNO = "AC-1";
                GLOBALREQUEST = abc::Request::Insert;
                UPD_PURCHASEORDER();
            });
        },
        [](int32_t no) {
            rt::START([no] {
                ACCESS_PURORDER->Open();
                PUR = {};
                PUR.POrderNo = no;
                EXPECT_EQ(ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key), abc::Level::Benign);
                GLOBALREQUEST = abc::Request::Change;
                UPD_PURCHASEORDER();
                ACCESS_PURORDER->Close();
            });
        },
        [](int32_t no) { return stored_quantities(ACCESS_PURDESCRIPTION, PUD, [&] { return PUD.PurOrderNo == no; }); },
        [](const StockRecord& s) { return s.BackOrderAmount; }};
    return k;
}

class SavedLines : public invariants_test::WalkFirm {
protected:
    // Every box the windows show now answered: a credit line's goods back in stock (Yes), any
    // other question No, a notice by its button.
    void answer_boxes() {
        while (auto box = ui->wait_message("", std::chrono::milliseconds(0))) {
            int answer = box->button_texts.empty() ? int(rt::Button::Ok) : 1;
            if (box->buttons & rt::Button::No) answer = rt::Button::No;
            if (rt::ui::headless::caption_matches(box->caption, "Excuse Me...") && (box->buttons & rt::Button::Yes))
                answer = rt::Button::Yes;
            ASSERT_TRUE(ui->answer(box->caption, answer));
        }
    }
    // The browse of invoices, when the kind's forms open from it: Add or Change of `no`.
    void from_browse(const Kind& k, const char* button, int32_t no) {
        if (&k != &invoices()) return;
        auto browse = ui->wait_window("Invoices...", kWait);
        ASSERT_TRUE(browse);
        if (no) {
            const auto numbers = browse.column("?LIST", 3);
            int row = 0;
            for (size_t i = 0; i < numbers.size(); ++i)
                if (int32_t(rt::to_number(numbers[i])) == no) row = int(i) + 1;
            ASSERT_GT(row, 0) << "invoice " << no << " is not listed";
            ASSERT_TRUE(browse.select_row("?LIST", row));
        }
        ASSERT_TRUE(browse.press(button));
    }
    // The kind's form adding a new document, its customer typed.
    Driven open_new(const Kind& k, const std::string& customer) {
        Driven form;
        [&] {
            k.add();
            from_browse(k, "?INSERT", 0);
            form = ui->wait_window(k.add_caption, kWait);
            ASSERT_TRUE(form);
            if (k.party) {
                ASSERT_TRUE(form.type(k.party, customer));
                answer_boxes();
            }
        }();
        return form;
    }
    // The kind's form changing document `no`.
    Driven open_change(const Kind& k, int32_t no) {
        Driven form;
        [&] {
            k.change(no);
            from_browse(k, "?CHANGE", no);
            form = ui->wait_window(k.change_caption, kWait);
            ASSERT_TRUE(form);
        }();
        return form;
    }
    // Lines through the line form, which stays open for the next one until closed.
    void add_lines(const Kind& k, Driven& form, const std::vector<std::pair<std::string, int>>& lines) {
        ASSERT_TRUE(form.press("?INSERT"));
        auto line = ui->wait_window(k.add_line, kWait);
        ASSERT_TRUE(line);
        for (const auto& [stock, quantity] : lines) {
            ASSERT_TRUE(line.type(k.stock, stock));
            ASSERT_TRUE(line.type(k.quantity, std::to_string(quantity)));
            ASSERT_TRUE(line.press("?OK"));
            answer_boxes();
        }
        ASSERT_TRUE(line.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(line, kWait)) << shown();
    }
    // The form's first line: its quantity typed, OK. What the windows showed on the line's save
    // comes back ("" when nothing).
    std::string change_first_line(const Kind& k, Driven& form, int quantity) {
        std::string out = "the line form did not open";
        [&] {
            ASSERT_TRUE(form.select_row("?LIST", 1));
            ASSERT_TRUE(form.press("?CHANGE"));
            auto line = ui->wait_window(k.change_line, kWait);
            ASSERT_TRUE(line);
            ASSERT_TRUE(line.type(k.quantity, std::to_string(quantity)));
            answer_boxes();
            ui->clear_messages();
            ASSERT_TRUE(line.press("?OK"));
            answer_boxes();
            out = errors_shown();
            if (!ui->wait_closed(line, kWait)) {
                if (out.empty()) out = "the line form stayed open";
                line.close();
                answer_boxes();
            }
        }();
        return out;
    }
    void save(Driven& form) {
        ASSERT_TRUE(form.press("?OK"));
        answer_boxes();
        ASSERT_TRUE(ui->wait_closed(form, kWait)) << shown();
        close_all();
    }
    // A new document of the kind with its lines, saved; its number.
    int32_t add_document(const Kind& k, const std::string& customer, const std::vector<std::pair<std::string, int>>& lines) {
        int32_t no = 0;
        [&] {
            auto form = open_new(k, customer);
            ASSERT_TRUE(form);
            no = int32_t(rt::to_number(form.text(k.number)));
            add_lines(k, form, lines);
            save(form);
        }();
        close_all();
        return no;
    }
    std::string shown() const {
        std::string out;
        for (const auto& m : ui->messages()) out += m.request.caption + ": " + m.request.text + "\n";
        return out;
    }
    // The notices shown (the questions the clerk answered left out).
    std::string errors_shown() const {
        std::string out;
        for (const auto& m : ui->messages())
            if (m.request.buttons == rt::Button::Ok && m.request.button_texts.empty())
                out += m.request.caption + ": " + m.request.text + "\n";
        return out;
    }
    void close_all() {
        for (int guard = 0; guard < 20 && !ui->windows().empty(); ++guard) {
            answer_boxes();
            Driven w(ui.get(), ui->windows().back()->id);
            w.close();
            ui->wait_closed(w, std::chrono::milliseconds(500));
        }
        answer_boxes();
        rt::wait_all_threads(kWait);
        ui->clear_messages();
    }
    StockRecord item(const std::string& stock) {
        EXPECT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = stock;
        EXPECT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
        ACCESS_STOCK->Close();
        return STO;
    }
};

// A line changed on the line form is written over that line, whatever line of the file was read
// last: the line after it on a saved document (another document's, saved since), or on a new
// one its second line. Stored as typed, its item's figure moved by the change alone (an item
// stock does not track, not at all), the other line as it was.
TEST_F(SavedLines, ALineChangedIsStoredOverItselfWhateverWasReadLast) {
    struct Case {
        const Kind& kind;
        bool saved;         // changed on the saved document, another saved after it; else before its save
        const char* first;  // the changed line's item
        const char* second;  // the other line's (the other document's)
        bool tracked;
    };
    const Case cases[] = {
        {invoices(), true, "NT", "S3", false},      {invoices(), true, "S1", "S3", true},
        {invoices(), false, "NT", "S3", false},     {invoices(), false, "S1", "S3", true},
        {credit_memos(), false, "NT", "S3", false}, {credit_memos(), false, "S1", "S3", true},
        {orders(), true, "S1", "S3", true},         {orders(), false, "S1", "S3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + (c.saved ? ", saved: " : ", new: ") + c.first + " then " + c.second);
        reset();
        int32_t first = 0;
        double had = 0, second_had = 0;
        std::string shown;
        if (c.saved) {
            first = add_document(c.kind, "C1", {{c.first, 2}});
            ASSERT_GT(first, 0);
            ASSERT_GT(add_document(c.kind, "C3", {{c.second, 2}}), 0);
            had = c.kind.figure(item(c.first));
            second_had = c.kind.figure(item(c.second));
            auto form = open_change(c.kind, first);
            ASSERT_TRUE(form);
            shown = change_first_line(c.kind, form, 4);
            save(form);
        } else {
            had = c.kind.figure(item(c.first));
            second_had = c.kind.figure(item(c.second)) + 2;  // its line stays
            auto form = open_new(c.kind, "C1");
            ASSERT_TRUE(form);
            first = int32_t(rt::to_number(form.text(c.kind.number)));
            add_lines(c.kind, form, {{c.first, 2}, {c.second, 2}});
            if (c.tracked) had += 2;
            shown = change_first_line(c.kind, form, 4);
            save(form);
        }
        EXPECT_EQ(shown, "");
        const auto lines = c.kind.lines(first);
        EXPECT_EQ(lines, (std::map<std::string, double>(c.saved ? std::map<std::string, double>{{c.first, 4}}
                                                                 : std::map<std::string, double>{{c.first, 4}, {c.second, 2}})));
        EXPECT_EQ(c.kind.figure(item(c.first)), c.tracked ? had + 2 : had);
        EXPECT_EQ(c.kind.figure(item(c.second)), second_had);
        const auto v = invariants::check_folder(data());
        EXPECT_TRUE(v.empty()) << invariants::describe(v);
    }
}

// The line changed at another station while this station's line form has it open: the save is
// refused as every form's is, nothing written over the other station's line, the stock as that
// line left it.
TEST_F(SavedLines, ALineChangedAtAnotherStationSinceItWasOpenedIsNotWrittenOver) {
    const Kind& k = invoices();
    const int32_t no = add_document(k, "C1", {{"S1", 2}});
    ASSERT_GT(no, 0);
    ASSERT_GT(add_document(k, "C3", {{"S3", 2}}), 0);
    auto form = open_change(k, no);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form.select_row("?LIST", 1));
    ASSERT_TRUE(form.press("?CHANGE"));
    auto line = ui->wait_window(k.change_line, kWait);
    ASSERT_TRUE(line);
    ASSERT_TRUE(line.type(k.quantity, "4"));
    answer_boxes();

    // The other station: this test's thread, with its own instances of the files.
    const auto stored = postings::sales::document_lines(no);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(test_posting::change_line(no, stored[0].RECORDNO, [](DescriptionRecord& l) { l.QUANTITY = 3; }));
    const double on_hand = item("S1").AmountInStock;

    ui->clear_messages();
    ASSERT_TRUE(line.press("?OK"));
    answer_boxes();
    EXPECT_NE(errors_shown().find("Record Was Not Updated: This record was changed by another station."), std::string::npos)
        << shown();
    EXPECT_TRUE(line.is_open());
    close_all();
    EXPECT_EQ(k.lines(no), (std::map<std::string, double>{{"S1", 3}}));
    EXPECT_EQ(item("S1").AmountInStock, on_hand);
    const auto v = invariants::check_folder(data());
    EXPECT_TRUE(v.empty()) << invariants::describe(v);
}

}  // namespace
