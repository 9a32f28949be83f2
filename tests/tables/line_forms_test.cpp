// The line forms of the three document kinds while another station takes the document away: a new
// document's reserved number deleted there (and given again to a document of its own, or not), or a
// saved document deleted. A line added, changed or deleted here afterwards is refused with the
// document's number named, and nothing is written: the other station's document keeps its lines,
// its stock, its ledger and its totals. Two sessions over one folder: this station's forms on their
// threads, the other station's postings on a thread of its own.
#include "tests/tables/fixture.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "postings/credits.h"
#include "postings/purchasing.h"
#include "postings/sales.h"
#include "tables/credits/credit_windows.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/invoice_windows.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

using namespace tables_test;
using data::FileId;
using rt::ui::headless::Driven;

namespace {

template <class R>
std::vector<R> rows(FileId id, R& buffer) {
    auto* f = data::access(id);
    EXPECT_EQ(f->Open(), abc::Level::Benign);
    std::vector<R> out;
    rt::file::SET(f->file());
    while (f->TryNext() == abc::Level::Benign) out.push_back(buffer);
    f->Close();
    return out;
}

// Every record a line or its document moves.
using Folder =
    std::tuple<std::vector<InvoiceRecord>, std::vector<DescriptionRecord>, std::vector<CreditRecord>,
               std::vector<CrscriptionRecord>, std::vector<PurOrderRecord>, std::vector<PurDescriptionRecord>,
               std::vector<StockRecord>, std::vector<CustomerRecord>, std::vector<VendorRecord>,
               std::vector<FinanceRecord>, std::vector<VenFinRecord>, std::vector<TotalInvRecord>>;

Folder folder() {
    return {rows(FileId::INVOICE, INV),     rows(FileId::DESCRIPTION, DEC), rows(FileId::CREDIT, CRE),
            rows(FileId::CRSCRIPTION, CRS), rows(FileId::PURORDER, PUR),    rows(FileId::PURDESCRIPTION, PUD),
            rows(FileId::STOCK, STO),       rows(FileId::CUSTOMER, CUS),    rows(FileId::VENDOR, VEN),
            rows(FileId::FINANCE, FIN),     rows(FileId::VENFIN, VEF),      rows(FileId::TOTALINV, TOT)};
}

// What the other station does to this station's document.
enum class Away {
    TakenAgain,    // the reservation taken away, the number given to a document saved there
    Gone,          // the reservation taken away, the number not given again
    SavedDeleted,  // a saved document, open here for a change, deleted there
};
enum class Action { Insert, Change, Delete };

// One document kind as a clerk drives it.
struct Kind {
    const char* name;  // as its refusals name it
    std::function<Driven()> open_new;
    std::function<Driven(int32_t)> open_change;
    const char* number_control;
    // A new document made ready for lines (its party, or its invoice); `invoice` is one to credit.
    std::function<void(Driven&, int32_t invoice)> ready;
    // A line stored on the new document before the other station acts (none: it has lines already).
    bool store_first;
    const char* add_caption;
    const char* change_caption;
    std::function<void(Driven&)> type_line;  // a new line's item and quantity
    const char* quantity_control;
    // The questions a line's save asks, and its delete, with their answers.
    std::vector<std::pair<const char*, int>> save_answers, delete_answers;
    // The other station: the new document's number taken away, a document of its own saved (its
    // number), a saved document of this station's to open, that document deleted.
    std::function<void(int32_t no, int32_t invoice)> take_away;
    std::function<int32_t()> save_own;
    // A saved document of this station's to open for its lines (none: its lines stay as saved).
    std::function<int32_t()> saved_document;
    std::function<void(int32_t)> delete_saved;
};

class LineForms : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}, {"C2", "Dale", "Di"}});
        StockRecord s{};
        s.StockNo = "S1";
        s.AmountInStock = 20;
        s.Retail = 10;
        s.Cost = 4;
        s.PartNo = "P-S1";
        s.Description = "Item S1";
        ASSERT_TRUE(test_posting::add_stock_item(s));
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = "Acme Supply";
        VEN.AccountNo = "AC-1";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        store_count(totals::VendorCount, FileId::VENDOR);
    }

    // The other station's work, on a thread of its own.
    void elsewhere(const std::function<void()>& work) {
        ASSERT_TRUE(rt::wait_thread(rt::START(work), std::chrono::seconds(20)));
    }

    static int32_t number_in(Driven& w, const char* control) { return int32_t(rt::to_number(w.text(control))); }

    // The text of the message box waiting now, answered; "" when none comes.
    std::string answered() {
        const auto m = ui->wait_message("", std::chrono::seconds(5));
        if (!m) return {};
        EXPECT_TRUE(ui->answer("", rt::Button::Ok));
        return m->text;
    }

    // `all`: the document's form, whose thread then ends; a line form's closes into it.
    void close(Driven& w, const char* button, bool all = false) {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
        if (all) {
            ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
        }
    }

    std::vector<Kind> kinds() {
        auto sale = [](const char* customer, double quantity) {
            InvoiceRecord d{};
            d.CustomerNo = customer;
            d.LName = d.Customer = customer;
            d.SalesmanNo = "boss";
            std::vector<DescriptionRecord> lines(1);
            lines[0].StockNo = "S1";
            lines[0].QUANTITY = quantity;
            lines[0].PRICE = 10;
            return test_posting::post_invoice(d, lines);
        };
        auto credit = [](const char* customer) {
            CreditRecord m{};
            m.CustomerNo = customer;
            m.Customer = customer;
            std::vector<CrscriptionRecord> lines(1);
            lines[0].STOCKNO = "S1";
            lines[0].QUANTITY = 1;
            lines[0].PRICE = 7;
            return test_posting::post_memo(m, lines);
        };
        auto order = [](double quantity) {
            PurOrderRecord o{};
            o.Vendor = "Acme Supply";
            o.AccountNo = "AC-1";
            std::vector<PurDescriptionRecord> lines(1);
            lines[0].StockNo = "S1";
            lines[0].PARTNO = "P-S1";
            lines[0].QUANTITY = quantity;
            lines[0].COST = 2;
            return test_posting::post_order(o, lines);
        };
        Kind invoice{
            .name = "Invoice",
            .open_new =
                [this] {
                    rt::START([] {
                        GLO.NEWINVOICE = 1;
                        UPD_INVOICE();
                    });
                    return ui->wait_window("Add an Invoice...");
                },
            .open_change =
                [this](int32_t no) {
                    rt::START([no] {
                        ACCESS_INVOICE->Open();
                        INV = {};
                        INV.InvoiceNo = no;
                        EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
                        GLOBALREQUEST = abc::Request::Change;
                        UPD_INVOICE();
                        ACCESS_INVOICE->Close();
                    });
                    return ui->wait_window("Change the Invoice...");
                },
            .number_control = "?INV:INVOICENO",
            .ready = [](Driven& w, int32_t) { EXPECT_TRUE(w.type("?INV:CUSTOMERNO", "C1")); },
            .store_first = true,
            .add_caption = "Add Items to the Invoice...",
            .change_caption = "Change Items on the Invoice...",
            .type_line =
                [](Driven& l) {
                    EXPECT_TRUE(l.type("?DEC:STOCKNO", "S1"));
                    EXPECT_TRUE(l.type("?DEC:QUANTITY", "2"));
                },
            .quantity_control = "?DEC:QUANTITY",
            .save_answers = {},
            .delete_answers = {{"Confirm Delete", rt::Button::Yes}},
            .take_away = [](int32_t no, int32_t) { EXPECT_FALSE(postings::sales::delete_document(no)); },
            .save_own = [=] { return sale("C2", 3); },
            .saved_document = [=] { return sale("C1", 1); },
            .delete_saved = [](int32_t no) { EXPECT_FALSE(postings::sales::delete_document(no)); },
        };
        Kind memo{
            .name = "Credit Memo",
            .open_new =
                [this] {
                    rt::START([] {
                        GLO.NEWCREDITMEMO = 1;
                        UPD_CREDITMEMO();
                    });
                    return ui->wait_window("Add a Credit Memo...");
                },
            .open_change =
                [this](int32_t no) {
                    rt::START([no] {
                        ACCESS_CREDIT->Open();
                        CRE = {};
                        CRE.CreditMemoNo = no;
                        EXPECT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
                        GLOBALREQUEST = abc::Request::Change;
                        UPD_CREDITMEMO();
                        ACCESS_CREDIT->Close();
                    });
                    return ui->wait_window("Change a Credit Memo...");
                },
            .number_control = "?CRE:CREDITMEMONO",
            // Filled from the invoice: its lines are the memo's, and voiding the invoice takes the
            // memo's number with it.
            .ready =
                [this](Driven& w, int32_t inv) {
                    ui->expect_message("Pardon me...", rt::Button::Yes);
                    EXPECT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
                },
            .store_first = false,
            .add_caption = "Add Items to the Credit Memo...",
            .change_caption = "Change Items on the Credit Memo...",
            .type_line =
                [](Driven& l) {
                    EXPECT_TRUE(l.type("?CRS:STOCKNO", "S1"));
                    EXPECT_TRUE(l.type("?CRS:QUANTITY", "2"));
                },
            .quantity_control = "?CRS:QUANTITY",
            .save_answers = {{"Excuse Me...", rt::Button::Yes}},
            .delete_answers = {{"Excuse Me...", rt::Button::Yes}, {"Confirm Delete", rt::Button::Yes}},
            .take_away = [](int32_t,
                            int32_t inv) { EXPECT_FALSE(tables::sales::void_invoice(inv, rt::TODAY(), "boss")); },
            .save_own = [=] { return credit("C2"); },
            .saved_document = {},
            .delete_saved = [](int32_t no) { EXPECT_FALSE(postings::credits::delete_credit_memo(no)); },
        };
        Kind purchase{
            .name = "Purchase Order",
            .open_new =
                [this] {
                    rt::START([] {
                        GLO.VENDORACCOUNTNO = "AC-1";
                        GLOBALREQUEST = abc::Request::Insert;
                        UPD_PURCHASEORDER();
                    });
                    return ui->wait_window("Add a Purchase Order...");
                },
            .open_change =
                [this](int32_t no) {
                    rt::START([no] {
                        ACCESS_PURORDER->Open();
                        PUR = {};
                        PUR.POrderNo = no;
                        EXPECT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), abc::Level::Benign);
                        GLOBALREQUEST = abc::Request::Change;
                        UPD_PURCHASEORDER();
                        ACCESS_PURORDER->Close();
                    });
                    return ui->wait_window("Change a Purchase Order...");
                },
            .number_control = "?PUR:PORDERNO",
            .ready = [](Driven&, int32_t) {},
            .store_first = true,
            .add_caption = "Add Items to Purchase Order...",
            .change_caption = "Change Items on Purchase Order...",
            .type_line =
                [](Driven& l) {
                    EXPECT_TRUE(l.type("?PUD:STOCKNO", "S1"));
                    if (rt::CLIP(l.text("?PUD:PARTNO")).empty()) {
                        EXPECT_TRUE(l.type("?PUD:PARTNO", "P-S1"));
                    }
                    EXPECT_TRUE(l.type("?PUD:QUANTITY", "2"));
                },
            .quantity_control = "?PUD:QUANTITY",
            .save_answers = {},
            .delete_answers = {{"Confirm Delete", rt::Button::Yes}},
            .take_away = [](int32_t no,
                            int32_t) { EXPECT_FALSE(postings::purchasing::delete_order(no, true, {}, true)); },
            .save_own = [=] { return order(3); },
            .saved_document = [=] { return order(1); },
            .delete_saved = [](int32_t no) { EXPECT_FALSE(postings::purchasing::delete_order(no, true, {}, true)); },
        };
        return {invoice, memo, purchase};
    }

    void refused_and_nothing_written(size_t kind);

    // A line added through the line form, which then closes.
    void add_line(Driven& w, const Kind& k) {
        ASSERT_TRUE(w.press("?INSERT"));
        auto l = ui->wait_window(k.add_caption);
        ASSERT_TRUE(l);
        k.type_line(l);
        for (const auto& [caption, answer] : k.save_answers) ui->expect_message(caption, answer);
        const size_t lines = w.rows("?LIST").size();
        ASSERT_TRUE(l.press("?OK"));
        ASSERT_TRUE(ui->wait_for([&] { return w.rows("?LIST").size() > lines; }, std::chrono::seconds(10)));
        close(l, "?CANCEL");
    }
};

// Each case on a document of kind `kind` (an index of kinds()).
void LineForms::refused_and_nothing_written(size_t kind) {
    struct Case {
        Away away;
        Action action;
    };
    const Case cases[] = {
        {Away::TakenAgain, Action::Insert},   {Away::TakenAgain, Action::Change}, {Away::TakenAgain, Action::Delete},
        {Away::Gone, Action::Insert},         {Away::Gone, Action::Change},       {Away::Gone, Action::Delete},
        {Away::SavedDeleted, Action::Insert},
    };
    const char* const away_names[] = {"taken again", "gone", "saved and deleted"};
    const char* const action_names[] = {"insert", "change", "delete"};
    const Kind k = kinds().at(kind);
    for (const Case& c : cases) {
        if (c.away == Away::SavedDeleted && !k.saved_document) continue;
        SCOPED_TRACE(std::string(k.name) + ", " + away_names[int(c.away)] + ", " + action_names[int(c.action)]);
        int32_t inv = 0;
        elsewhere([&] {
            InvoiceRecord d{};
            d.CustomerNo = "C1";
            d.LName = d.Customer = "C1";
            d.SalesmanNo = "boss";
            std::vector<DescriptionRecord> lines(1);
            lines[0].StockNo = "S1";
            lines[0].QUANTITY = 2;
            lines[0].PRICE = 10;
            inv = test_posting::post_invoice(d, lines);
        });
        ASSERT_GT(inv, 0);
        int32_t no = 0;
        Driven w;
        if (c.away == Away::SavedDeleted) {
            elsewhere([&] { no = k.saved_document(); });
            ASSERT_GT(no, 0);
            w = k.open_change(no);
            ASSERT_TRUE(w);
            elsewhere([&] { k.delete_saved(no); });
        } else {
            w = k.open_new();
            ASSERT_TRUE(w);
            no = number_in(w, k.number_control);
            ASSERT_GT(no, 0);
            k.ready(w, inv);
            if (k.store_first) add_line(w, k);
            if (HasFatalFailure()) return;
            ASSERT_GE(w.rows("?LIST").size(), 1u);
            elsewhere([&] {
                k.take_away(no, inv);
                if (c.away == Away::TakenAgain) {
                    EXPECT_EQ(k.save_own(), no);
                }
            });
        }
        const Folder before = folder();

        std::string said;
        if (c.action == Action::Insert) {
            ASSERT_TRUE(w.press("?INSERT"));
            auto l = ui->wait_window(k.add_caption);
            ASSERT_TRUE(l);
            k.type_line(l);
            for (const auto& [caption, answer] : k.save_answers) ui->expect_message(caption, answer);
            ASSERT_TRUE(l.press("?OK"));
            said = answered();
            close(l, "?CANCEL");
        } else {
            ASSERT_TRUE(w.select_row("?LIST", 1));
            if (c.action == Action::Delete) {
                for (const auto& [caption, answer] : k.delete_answers) ui->expect_message(caption, answer);
                ASSERT_TRUE(w.press("?DELETE"));
                said = answered();
            } else {
                ASSERT_TRUE(w.press("?CHANGE"));
                // The line form opens on the line as stored now, unless it is gone.
                if (auto l = ui->window(k.change_caption)) {
                    ASSERT_TRUE(l.type(k.quantity_control, "5"));
                    for (const auto& [caption, answer] : k.save_answers) ui->expect_message(caption, answer);
                    ASSERT_TRUE(l.press("?OK"));
                    said = answered();
                    if (ui->snapshot(l.id())) close(l, "?CANCEL");
                } else {
                    said = answered();
                }
            }
        }
        close(w, "?CANCEL", true);

        // Said in the document forms' own words, naming the number; a line already gone says so as
        // the line form opens.
        const std::string named = std::string(k.name) + " " + std::to_string(no) + " was ";
        if (said.find("This line is no longer on file") == std::string::npos) {
            EXPECT_NE(said.find(named), std::string::npos) << said;
            EXPECT_NE(said.find("nothing was saved"), std::string::npos) << said;
        }
        EXPECT_TRUE(folder() == before);
        EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
        if (c.away == Away::TakenAgain) elsewhere([&] { k.delete_saved(no); });
        ui->clear_messages();
    }
}

TEST_F(LineForms, AnInvoiceLineOnAnInvoiceTakenAwayAtAnotherStationIsRefusedAndWritesNothing) {
    refused_and_nothing_written(0);
}
// The invoice form prices its lines again when its terms change: with its number taken away and
// given again, the lines it shows are no longer its own, and none is written over that station's.
TEST_F(LineForms, AnInvoiceRepricedAfterItsNumberWasTakenAwayWritesNoLine) {
    const Kind k = kinds().at(0);
    Driven w = k.open_new();
    ASSERT_TRUE(w);
    const int32_t no = number_in(w, k.number_control);
    k.ready(w, 0);
    add_line(w, k);
    elsewhere([&] {
        k.take_away(no, 0);
        EXPECT_EQ(k.save_own(), no);
    });
    const Folder before = folder();
    ASSERT_TRUE(w.type("?INV:CUSTOMERDISCOUNT", "10"));
    const std::string said = answered();
    close(w, "?CANCEL", true);
    EXPECT_NE(said.find("Invoice " + std::to_string(no) + " was "), std::string::npos) << said;
    EXPECT_TRUE(folder() == before);
    EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
}

TEST_F(LineForms, AMemoLineOnAMemoTakenAwayAtAnotherStationIsRefusedAndWritesNothing) {
    refused_and_nothing_written(1);
}
TEST_F(LineForms, AnOrderLineOnAnOrderTakenAwayAtAnotherStationIsRefusedAndWritesNothing) {
    refused_and_nothing_written(2);
}

}  // namespace
