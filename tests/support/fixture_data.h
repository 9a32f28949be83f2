#pragma once
// Fixture data folders written as text: a "[LABEL]" line starts a record of that data file, and
// each "Field = value" line below it sets a field (a date as @YYYY-MM-DD). A record whose
// primary key is on file already is changed (the setup records); the others are added.
// Blank lines and lines starting with "#" are skipped.
//
// Invoices (and quotes), credit memos and purchase orders are then made as a clerk's save makes
// them: the fixture gives their terms (discount, rates, shipping, COD, payment) and their lines'
// quantities, prices, costs and flags; the posting functions compute every line's amounts (a
// line's whose document the fixture does not hold too) and the document's totals under the
// company's tax system on file. A figure the fixture states for
// one of those amounts must be the one the posting stores: a fixture cannot hold a figure the
// system never writes. A document saved while the company had another tax system names it in a
// line "MadeUnder = <tax system>" (not a field of the record).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/abc/data/transaction.h"
#include "postings/bookkeeping.h"
#include "postings/posting.h"
#include "tests/support/posting.h"

namespace reports_fixture {

inline void set_field(const rt::file::FieldDecl& f, void* record, const std::string& value) {
    namespace fs = rt::file;
    double number = 0;
    if (f.type != fs::FieldType::String && f.type != fs::FieldType::CString) {
        if (!value.empty() && value[0] == '@') {
            const int y = std::stoi(value.substr(1, 4)), m = std::stoi(value.substr(6, 2)), d = std::stoi(value.substr(9, 2));
            number = rt::DATE(m, d, y);
        } else {
            number = std::stod(value);
        }
    }
    void* p = f.address(record);
    switch (f.type) {
    case fs::FieldType::Byte: *static_cast<uint8_t*>(p) = uint8_t(number); break;
    case fs::FieldType::Short: *static_cast<int16_t*>(p) = int16_t(number); break;
    case fs::FieldType::Long: *static_cast<int32_t*>(p) = int32_t(number); break;
    case fs::FieldType::Real: *static_cast<double*>(p) = number; break;
    default: *static_cast<std::string*>(p) = value; break;
    }
}

using Fields = std::vector<std::pair<std::string, std::string>>;

inline void store(const std::string& label, const Fields& fields) {
    namespace fs = rt::file;
    const data::FileEntry* e = data::find_file(label);
    ASSERT_NE(e, nullptr) << "no data file " << label;
    fs::File& file = e->file();
    void* rec = e->record();
    auto apply = [&] {
        for (const auto& [name, value] : fields) {
            const fs::FieldDecl* f = data::find_field(*e->decl, name);
            ASSERT_NE(f, nullptr) << label << " has no field " << name;
            set_field(*f, rec, value);
        }
    };
    const bool was_open = file.is_open();
    if (!was_open) fs::OPEN(file);
    ASSERT_EQ(rt::ERRORCODE(), 0) << label << ": " << rt::ERROR();
    e->decl->clear_record(rec);
    apply();
    bool exists = false;
    for (const auto& k : e->decl->keys)
        if (k.primary) {
            auto key = data::find_key(k.label);
            if (key) {
                fs::GET(file, *key);
                exists = rt::ERRORCODE() == 0;
            }
        }
    if (exists) {
        apply();
        fs::PUT(file);
    } else {
        e->decl->clear_record(rec);
        apply();
        fs::ADD(file);
    }
    EXPECT_EQ(rt::ERRORCODE(), 0) << label << ": " << rt::ERROR();
    if (!was_open) fs::CLOSE(file);
}

// A document of the fixture: its number and the figures the fixture states for it.
struct Stated {
    int32_t no = 0;
    std::map<std::string, double> figures;  // by field name in upper case
    std::string made_under;                 // the tax system it was saved under ("": the company's)
};
inline Stated stated(const Fields& fields, const char* number_field) {
    Stated d;
    for (const auto& [name, value] : fields) {
        const std::string n = rt::UPPER(name);
        if (n == rt::UPPER(number_field)) d.no = std::stoi(value);
        else if (!value.empty() && value[0] != '@') d.figures[n] = std::atof(value.c_str());
    }
    return d;
}

// `got` is what the posting stores for a field the fixture states.
inline void expect_stated(const char* document, int32_t no, const Stated& s, const char* field, double got) {
    auto it = s.figures.find(field);
    if (it == s.figures.end()) return;
    EXPECT_NEAR(it->second, got, 0.0000005)
        << document << " " << no << " states " << field << " = " << it->second << "; its posting stores " << got;
}

// Opens a data file on this thread for the object's life (unless it is open already).
class Opened {
public:
    explicit Opened(rt::file::File& f) : f_(f), was_(f.is_open()) {
        if (!was_) rt::file::OPEN(f_);
        EXPECT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
    }
    ~Opened() {
        if (!was_) rt::file::CLOSE(f_);
    }

private:
    rt::file::File& f_;
    bool was_;
};

// The figure of `field` in `record` of the data file `label`.
inline double figure(const char* label, const void* record, const char* field) {
    const data::FileEntry* e = data::find_file(label);
    const rt::file::FieldDecl* fd = data::find_field(*e->decl, field);
    return *static_cast<const double*>(fd->address(const_cast<void*>(record)));
}

// The lines of document `no` by `key` (its first component the document number), with their
// positions; `number` reads a line's document number.
template <class Line>
std::vector<std::pair<Line, rt::file::Position>> lines_of(rt::file::File& file, Line& buffer, const rt::file::Key& key,
                                                          int32_t no, int32_t Line::*number) {
    std::vector<std::pair<Line, rt::file::Position>> out;
    buffer = Line{};
    buffer.*number = no;
    rt::file::SET(file, key, key);
    for (rt::file::NEXT(file); rt::ERRORCODE() == 0 && buffer.*number == no; rt::file::NEXT(file))
        out.emplace_back(buffer, rt::file::POSITION(file));
    rt::CLEARERROR();
    return out;
}

// Writes back the lines the posting changed.
template <class Line>
void put_lines(rt::file::File& file, Line& buffer, const std::vector<std::pair<Line, rt::file::Position>>& before,
               const std::vector<Line>& made) {
    for (size_t i = 0; i < made.size(); ++i) {
        if (made[i] == before[i].first) continue;
        rt::file::GET(file, before[i].second);
        buffer = made[i];
        rt::file::PUT(file);
        ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
    }
}

inline SetUpRecord fixture_setup() {
    Opened setup(SETUP);
    SET = {};
    SET.RECORDNO = 1;
    rt::file::GET(SETUP, SET_RecordNo_Key);
    const SetUpRecord out = rt::ERRORCODE() ? SetUpRecord{} : SET;
    rt::CLEARERROR();
    return out;
}
inline CustomerRecord fixture_customer(const std::string& no) {
    Opened customers(CUSTOMER);
    CUS = {};
    CUS.CustomerNo = no;
    rt::file::GET(CUSTOMER, CUS_CustomerNo_Key);
    const CustomerRecord out = rt::ERRORCODE() ? CustomerRecord{} : CUS;
    rt::CLEARERROR();
    return out;
}

// The money fields a posting computes, of each kind of document.
inline const std::vector<const char*> kInvoiceFigures = {"RETAIL", "TOTALDISCOUNT", "COST", "LABOR", "TAX", "GST",
                                                         "COUNTYTAX", "CITYTAX", "TOTALDUE", "AMOUNTOWED", "SHIPPINGTAX"};
inline const std::vector<const char*> kMemoFigures = {"RETAIL", "TOTALDISCOUNT", "COST", "RESTOCKINGAMOUNT", "TAX", "GST",
                                                      "COUNTYTAX", "CITYTAX", "TOTALDUE"};
inline const std::vector<const char*> kOrderFigures = {"COST", "DISCOUNTAMOUNT", "TOTALDISCOUNT", "TAX", "GST",
                                                       "COUNTYTAX", "CITYTAX", "TOTALDUE", "AMOUNTOWED"};

// Makes the invoices, credit memos and purchase orders of the fixture as their forms save them.
// The lines of a fixture: their document's number and the figures they state.
inline void expect_lines(const char* document, const std::vector<Stated>& stated_lines, int32_t no, const char* label,
                         const void* line, int32_t item, const std::vector<const char*>& fields) {
    for (const Stated& l : stated_lines) {
        auto it = l.figures.find("ITEMNO");
        if (l.no != no || (it == l.figures.end() ? 0 : int32_t(it->second)) != item) continue;
        for (const char* f : fields) expect_stated(document, no, l, f, figure(label, line, f));
    }
}
inline const std::vector<const char*> kLineFigures = {"AMOUNT", "DISCOUNTAMOUNT", "AMOUNTCOST", "TAX", "GST",
                                                      "COUNTYTAX", "CITYTAX", "LABOR"};
inline const std::vector<const char*> kMemoLineFigures = {"AMOUNT", "DISCOUNTAMOUNT", "AMOUNTCOST", "TAX", "GST",
                                                          "COUNTYTAX", "CITYTAX", "LABOR", "RESTOCKINGAMOUNT"};
inline const std::vector<const char*> kOrderLineFigures = {"AMOUNTCOST", "AMOUNT", "DISCOUNTAMOUNT", "TAX", "GST",
                                                           "COUNTYTAX", "CITYTAX"};

// The lines of a memo or an order, which a fixture may number alike (or not at all): the stated
// lines of document `no` in the fixture's order, by item number, against the made lines in the
// order of their key.
template <class Line>
void expect_lines_in_order(const char* document, const std::vector<Stated>& stated_lines, int32_t no, const char* label,
                           const std::vector<Line>& made, const std::vector<const char*>& fields) {
    std::vector<const Stated*> mine;
    for (const Stated& l : stated_lines)
        if (l.no == no) mine.push_back(&l);
    auto item = [](const Stated* l) {
        auto it = l->figures.find("ITEMNO");
        return it == l->figures.end() ? 0 : int32_t(it->second);
    };
    std::stable_sort(mine.begin(), mine.end(), [&](const Stated* a, const Stated* b) { return item(a) < item(b); });
    ASSERT_EQ(mine.size(), made.size()) << document << " " << no << ": lines stated and lines on file";
    const data::FileEntry* e = data::find_file(label);
    for (size_t i = 0; i < made.size(); ++i)
        for (const char* f : fields)
            if (data::find_field(*e->decl, f)) expect_stated(document, no, *mine[i], f, figure(label, &made[i], f));
}

inline void post_documents(const std::vector<Stated>& invoices, const std::vector<Stated>& invoice_lines,
                           const std::vector<Stated>& memos, const std::vector<Stated>& orders,
                           const std::vector<Stated>& memo_lines = {}, const std::vector<Stated>& order_lines = {}) {
    namespace fs = rt::file;
    const SetUpRecord company = fixture_setup();
    auto setup_of = [&](const Stated& s) {
        SetUpRecord set = company;
        if (!s.made_under.empty()) set.DISPLAYTAXTYPE = s.made_under;
        return set;
    };
    if (!invoices.empty()) {
        Opened heads(INVOICE), lines(DESCRIPTION);
        for (const Stated& s : invoices) {
            INV = {};
            INV.InvoiceNo = s.no;
            fs::GET(INVOICE, INV_InvoiceNo_Key);
            ASSERT_EQ(rt::ERRORCODE(), 0) << "invoice " << s.no;
            InvoiceRecord doc = INV;
            const auto stored = lines_of(DESCRIPTION, DEC, DEC_InvoiceNo_Key, s.no, &DescriptionRecord::InvoiceNo);
            std::vector<DescriptionRecord> made;
            for (const auto& l : stored) {
                made.push_back(l.first);
                // The line form writes its invoice's customer on each line it makes.
                if (rt::blank(made.back().CustomerNo)) made.back().CustomerNo = rt::CLIP(doc.CustomerNo);
            }
            test_posting::make_invoice(doc, made, setup_of(s), fixture_customer(doc.CustomerNo));
            for (const char* f : kInvoiceFigures) expect_stated("Invoice", s.no, s, f, figure("INVOICE", &doc, f));
            for (const DescriptionRecord& l : made)
                expect_lines("Invoice line of", invoice_lines, s.no, "DESCRIPTION", &l, l.ItemNo, kLineFigures);
            put_lines(DESCRIPTION, DEC, stored, made);
            INV = {};
            INV.InvoiceNo = s.no;
            fs::GET(INVOICE, INV_InvoiceNo_Key);
            INV = doc;
            fs::PUT(INVOICE);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        }
    }
    // Lines of invoices the fixture does not hold: each made as the line form makes it on an
    // invoice of no discount and no rates.
    std::vector<int32_t> orphans;
    for (const Stated& l : invoice_lines) {
        bool known = std::find(orphans.begin(), orphans.end(), l.no) != orphans.end();
        for (const Stated& i : invoices) known = known || i.no == l.no;
        if (!known) orphans.push_back(l.no);
    }
    if (!orphans.empty()) {
        Opened lines(DESCRIPTION);
        const domain::LineRules rules = domain::line_rules(company, InvoiceRecord{}, CustomerRecord{});
        for (int32_t no : orphans) {
            const auto stored = lines_of(DESCRIPTION, DEC, DEC_InvoiceNo_Key, no, &DescriptionRecord::InvoiceNo);
            std::vector<DescriptionRecord> made;
            for (const auto& l : stored) {
                made.push_back(l.first);
                domain::compute_line(made.back(), rules);
            }
            for (const DescriptionRecord& l : made)
                expect_lines("Line of invoice", invoice_lines, no, "DESCRIPTION", &l, l.ItemNo, kLineFigures);
            put_lines(DESCRIPTION, DEC, stored, made);
        }
    }
    if (!memos.empty()) {
        Opened heads(CREDIT), lines(CRSCRIPTION);
        for (const Stated& s : memos) {
            CRE = {};
            CRE.CreditMemoNo = s.no;
            fs::GET(CREDIT, CRE_CreditMemoNo_Key);
            ASSERT_EQ(rt::ERRORCODE(), 0) << "credit memo " << s.no;
            CreditRecord memo = CRE;
            const auto stored = lines_of(CRSCRIPTION, CRS, CRS_CreditMemoNo_Key, s.no, &CrscriptionRecord::CreditMemoNo);
            std::vector<CrscriptionRecord> made;
            for (const auto& l : stored) made.push_back(l.first);
            test_posting::make_memo(memo, made, setup_of(s), fixture_customer(memo.CustomerNo));
            for (const char* f : kMemoFigures) expect_stated("Credit memo", s.no, s, f, figure("CREDIT", &memo, f));
            expect_lines_in_order("Line of credit memo", memo_lines, s.no, "CRSCRIPTION", made, kMemoLineFigures);
            put_lines(CRSCRIPTION, CRS, stored, made);
            CRE = {};
            CRE.CreditMemoNo = s.no;
            fs::GET(CREDIT, CRE_CreditMemoNo_Key);
            CRE = memo;
            fs::PUT(CREDIT);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        }
    }
    if (!orders.empty()) {
        Opened heads(PURORDER), lines(PURDESCRIPTION), vendors(VENDOR);
        for (const Stated& s : orders) {
            PUR = {};
            PUR.POrderNo = s.no;
            fs::GET(PURORDER, PUR_POrderNo_Key);
            ASSERT_EQ(rt::ERRORCODE(), 0) << "purchase order " << s.no;
            PurOrderRecord order = PUR;
            VEN = {};
            VEN.Vendor = order.Vendor;
            fs::GET(VENDOR, VEN_Vendor_Key);
            const VendorRecord vendor = rt::ERRORCODE() ? VendorRecord{} : VEN;
            rt::CLEARERROR();
            const auto stored = lines_of(PURDESCRIPTION, PUD, PUD_PurOrderItem_Key, s.no, &PurDescriptionRecord::PurOrderNo);
            std::vector<PurDescriptionRecord> made;
            for (const auto& l : stored) made.push_back(l.first);
            test_posting::make_order(order, made, setup_of(s), vendor);
            for (const char* f : kOrderFigures) expect_stated("Purchase order", s.no, s, f, figure("PURORDER", &order, f));
            expect_lines_in_order("Line of purchase order", order_lines, s.no, "PURDESCRIPTION", made, kOrderLineFigures);
            put_lines(PURDESCRIPTION, PUD, stored, made);
            PUR = {};
            PUR.POrderNo = s.no;
            fs::GET(PURORDER, PUR_POrderNo_Key);
            PUR = order;
            fs::PUT(PURORDER);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        }
    }
    // Lines of orders the fixture does not hold (received stock): each made as the order's line
    // form makes it on an order of no discount from a vendor of none.
    std::vector<int32_t> orphan_orders;
    for (const Stated& l : order_lines) {
        bool known = std::find(orphan_orders.begin(), orphan_orders.end(), l.no) != orphan_orders.end();
        for (const Stated& o : orders) known = known || o.no == l.no;
        if (!known) orphan_orders.push_back(l.no);
    }
    if (!orphan_orders.empty()) {
        Opened lines(PURDESCRIPTION);
        for (int32_t no : orphan_orders) {
            const auto stored = lines_of(PURDESCRIPTION, PUD, PUD_PurOrderItem_Key, no, &PurDescriptionRecord::PurOrderNo);
            std::vector<PurDescriptionRecord> made;
            for (const auto& l : stored) {
                made.push_back(l.first);
                domain::order_line_amounts(made.back(), PurOrderRecord{}, VendorRecord{}, company);
            }
            expect_lines_in_order("Line of purchase order", order_lines, no, "PURDESCRIPTION", made, kOrderLineFigures);
            put_lines(PURDESCRIPTION, PUD, stored, made);
        }
    }
}

// Makes stored invoices again from their lines, as the invoice form saves them (after a test
// added lines of its own).
inline void post_invoices(const std::vector<int32_t>& numbers) {
    std::vector<Stated> list;
    for (int32_t no : numbers) list.push_back(Stated{.no = no, .figures = {}, .made_under = {}});
    post_documents(list, {}, {}, {});
}
inline void post_orders(const std::vector<int32_t>& numbers) {
    std::vector<Stated> list;
    for (int32_t no : numbers) list.push_back(Stated{.no = no, .figures = {}, .made_under = {}});
    post_documents({}, {}, {}, list);
}

// The running totals of check-book entries and business expenses stored as the fixture gives
// them, posted as their forms' saves post them.
inline void post_entries(const std::vector<ChckBookRecord>& entries, const std::vector<AccountRecord>& expenses) {
    if (entries.empty() && expenses.empty()) return;
    for (auto* m : {ACCESS_TOTALINV, ACCESS_ACCOUNT, ACCESS_CHCKBOOK}) ASSERT_EQ(m->Open(), abc::Level::Benign);
    {
        abc::Transaction tx(nullptr, {&TOTALINV, &ACCOUNT, &CHCKBOOK});
        ASSERT_TRUE(tx);
        for (const auto& e : entries) ASSERT_FALSE(postings::bookkeeping::post_check_entry(nullptr, e));
        for (const auto& a : expenses) ASSERT_FALSE(postings::bookkeeping::post_expense(nullptr, &a));
        ASSERT_TRUE(tx.commit());
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_ACCOUNT, ACCESS_CHCKBOOK}) m->Close();
}

// The running totals that count the customers and the vendors, as their forms keep them.
inline void count_parties() {
    for (auto [record, file] : {std::pair{totals::CustomerCount, data::FileId::CUSTOMER},
                                std::pair{totals::VendorCount, data::FileId::VENDOR}}) {
        for (auto* m : {data::access(file), ACCESS_TOTALINV}) ASSERT_EQ(m->Open(), abc::Level::Benign);
        const auto f = postings::store_count(record, file);
        EXPECT_FALSE(f) << f->text;
        for (auto* m : {ACCESS_TOTALINV, data::access(file)}) m->Close();
    }
}

// Loads a fixture file into the data folder of the current directory.
inline void load(const std::filesystem::path& path) {
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no fixture " << path;
    std::string label;
    Fields fields;
    std::vector<Stated> invoices, invoice_lines, memos, orders, memo_lines, order_lines;
    std::vector<ChckBookRecord> entries;
    std::vector<AccountRecord> expenses;
    auto flush = [&] {
        std::string made_under;
        for (auto it = fields.begin(); it != fields.end();)
            if (rt::UPPER(it->first) == "MADEUNDER") made_under = it->second, it = fields.erase(it);
            else ++it;
        if (!label.empty()) store(label, fields);
        const std::string kind = rt::UPPER(label);
        auto add = [&](std::vector<Stated>& to, const char* number) {
            to.push_back(stated(fields, number));
            to.back().made_under = made_under;
        };
        if (kind == "INVOICE") add(invoices, "InvoiceNo");
        if (kind == "DESCRIPTION") add(invoice_lines, "InvoiceNo");
        if (kind == "CREDIT") add(memos, "CreditMemoNo");
        if (kind == "PURORDER") add(orders, "POrderNo");
        if (kind == "CRSCRIPTION") add(memo_lines, "CreditMemoNo");
        if (kind == "PURDESCRIPTION") add(order_lines, "PurOrderNo");
        if (kind == "CHCKBOOK") entries.push_back(*static_cast<ChckBookRecord*>(data::find_file(label)->record()));
        if (kind == "ACCOUNT") expenses.push_back(*static_cast<AccountRecord*>(data::find_file(label)->record()));
        fields.clear();
    };
    for (std::string line; std::getline(in, line);) {
        const std::string t = rt::trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            flush();
            label = t.substr(1, t.size() - 2);
            continue;
        }
        const auto eq = t.find('=');
        ASSERT_NE(eq, std::string::npos) << "not a field: " << t;
        fields.emplace_back(rt::trim(t.substr(0, eq)), rt::trim(t.substr(eq + 1)));
    }
    flush();
    post_documents(invoices, invoice_lines, memos, orders, memo_lines, order_lines);
    post_entries(entries, expenses);
    count_parties();
    // The fixtures made whole through the postings pass the folder check before their tests
    // begin; the others are still to be remade.
    static const char* const sound[] = {"reports_checks/data/checkbook.txt", "reports_consolidations/data/expenses.txt",
                                        "reports_labels/data/labels.txt", "reports_labels/data/wide.txt",
                                        "reports_pricesheets/data/stock.txt"};
    const std::string name = path.generic_string();
    for (const char* s : sound)
        if (name.ends_with(s)) {
            ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "fixture " << name;
        }
}

}  // namespace reports_fixture
