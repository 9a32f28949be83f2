#pragma once
// Fixture data folders written as text: a "[LABEL]" line starts a record of that data file, and
// each "Field = value" line below it sets a field (a date as @YYYY-MM-DD). A record whose
// primary key is on file already is changed (the setup records); the others are added.
// Blank lines and lines starting with "#" are skipped.
//
// Documents and ledger rows are then made as a clerk's saves make them, through the postings the
// forms call (`load`): the fixture gives the documents' terms (discount, rates, shipping, COD)
// and their lines' quantities, prices, costs and flags, and the payments as ledger rows; the
// postings write every amount, balance, ledger row and running total. A figure the fixture states
// for one of those must be the one the postings store: a fixture cannot hold a figure the system
// never writes, and a remade fixture passes the folder check before its test begins. A document
// saved while the company had another tax system names it in a line "MadeUnder = <tax system>"
// (not a field of the record): it is saved with the company's setup under that system.
// A stock item's amount in stock is what it held before the fixture's documents moved it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <map>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "domain/amounts.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/abc/data/transaction.h"
#include "postings/bookkeeping.h"
#include "postings/posting.h"
#include "postings/vendors.h"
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
                                                      "COUNTYTAX", "CITYTAX", "LABOR", "AMOUNTBACKORDERED"};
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

// An older version's documents as it stored them (load_as_stated): each one's amounts computed from
// its lines, nothing else posted (no ledger rows, stock or running totals), as such a folder holds.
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

// Record 21 counts the stock items, as their saves on the stock form leave it.
inline void count_stock_items() {
    for (auto* m : {ACCESS_STOCK, ACCESS_TOTALINV}) ASSERT_EQ(m->Open(), abc::Level::Benign);
    {
        abc::Transaction tx(nullptr, {&TOTALINV});
        ASSERT_TRUE(tx);
        ASSERT_FALSE(postings::inventory::count_stock());
        ASSERT_TRUE(tx.commit());
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_STOCK}) m->Close();
}

// The stock items stored as stated, before any document is posted: each keeps its figure on hand
// as a clerk's new item keeps its first (what its stated receipts and kits account for aside).
inline void keep_stock_openings() {
    const std::vector<data::FileId> files = {data::FileId::STOCK,  data::FileId::STSTREND,    data::FileId::INVOICE,
                                             data::FileId::DESCRIPTION, data::FileId::CREDIT, data::FileId::CRSCRIPTION,
                                             data::FileId::SPECIAL, data::FileId::SETUP};
    for (auto id : files) ASSERT_EQ(data::access(id)->Open(), abc::Level::Benign);
    {
        abc::Transaction tx(nullptr, {&STOCK});
        ASSERT_TRUE(tx);
        const auto f = postings::inventory::keep_openings();
        ASSERT_FALSE(f) << f->text;
        ASSERT_TRUE(tx.commit());
    }
    for (auto it = files.rbegin(); it != files.rend(); ++it) data::access(*it)->Close();
}

// A fixture of an older version's folder (or of what an older version left in a folder `load`
// made: a record whose key is on file is changed): its records stored as it states them, its
// documents' amounts computed from their lines. Its folder does not pass the check: a test of an
// older file holds the check to the damage it carries.
inline void load_as_stated(const std::filesystem::path& path) {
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
    count_stock_items();
    count_parties();
}

// A record of the fixture as the data file's buffer holds it once the fields are set on a cleared
// record (nothing stored).
template <class Record>
Record record_of(const std::string& label, const Fields& fields) {
    const data::FileEntry* e = data::find_file(label);
    void* rec = e->record();
    e->decl->clear_record(rec);
    for (const auto& [name, value] : fields) {
        const rt::file::FieldDecl* f = data::find_field(*e->decl, name);
        EXPECT_NE(f, nullptr) << label << " has no field " << name;
        if (f) set_field(*f, rec, value);
    }
    Record out = *static_cast<Record*>(rec);
    e->decl->clear_record(rec);
    return out;
}

// Runs `post` while the company's tax system is `system` ("": as it is), as a document saved
// under another system was.
inline void under_tax_system(const std::string& system, const std::function<void()>& post) {
    if (system.empty()) return post();
    const SetUpRecord company = fixture_setup();
    auto set_system = [](const std::string& name) {
        Opened setup(SETUP);
        SET = {};
        SET.RECORDNO = 1;
        rt::file::GET(SETUP, SET_RecordNo_Key);
        ASSERT_EQ(rt::ERRORCODE(), 0) << "no company setup to save a document under " << name;
        SET.DISPLAYTAXTYPE = name;
        rt::file::PUT(SETUP);
        ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
    };
    set_system(system);
    post();
    set_system(company.DISPLAYTAXTYPE);
}

// The document's number reserved as its open form reserves it (a record of no date), so that the
// save keeps the fixture's number.
inline void reserve(const char* label, const char* number_field, int32_t no) {
    store(label, {{number_field, std::to_string(no)}});
}

// An invoice (or quote) with its lines as the invoice form saves it (test_posting::post_invoice,
// each refusal named).
inline void post_invoice(InvoiceRecord& doc, std::vector<DescriptionRecord>& lines) {
    reserve("INVOICE", "InvoiceNo", doc.InvoiceNo);
    if (doc.Date == 0) doc.Date = rt::TODAY();
    doc.Month = rt::MONTH(doc.Date);
    doc.Year = rt::YEAR(doc.Date);
    if (doc.DISPLAYREBILLCYCLE.empty()) doc.DISPLAYREBILLCYCLE = "None";
    // The recurring mark follows the cycle as the form sets it: a stated mark the form would
    // not leave is a fixture's fault, not a figure to store.
    const uint8_t stated_mark = doc.REBILL;
    domain::recurring_flag(doc);
    ASSERT_EQ(doc.REBILL, stated_mark) << "invoice " << doc.InvoiceNo << " states REBILL = " << int(stated_mark)
                                       << " with the cycle \"" << rt::CLIP(doc.DISPLAYREBILLCYCLE)
                                       << "\"; the invoice form saves " << int(doc.REBILL);
    for (auto& l : lines) {
        l.InvoiceNo = doc.InvoiceNo;
        if (l.Date == 0) l.Date = doc.Date;
        l.CustomerNo = doc.CustomerNo;
    }
    test_posting::make_invoice(doc, lines, test_posting::setup_on_file(), test_posting::customer_on_file(doc.CustomerNo));
    for (auto& l : lines) {
        const abc::Failure f = postings::sales::store_line(l, doc.Quotes != 0, &doc);
        ASSERT_FALSE(f) << "invoice " << doc.InvoiceNo << " line " << l.ItemNo << " (" << l.StockNo << "): " << f->text;
    }
    test_posting::total_stored(doc);
    const abc::Failure f = postings::sales::save_document(doc).failure;
    ASSERT_FALSE(f) << "invoice " << doc.InvoiceNo << ": " << f->text;
}

// A block of the fixture file.
struct Block {
    std::string label;  // in upper case
    Fields fields;
    std::string made_under;
};
inline std::string field_of(const Block& b, const std::string& name) {
    for (const auto& [n, v] : b.fields)
        if (rt::UPPER(n) == rt::UPPER(name)) return v;
    return {};
}
// The fields less those named (upper case): figures a posting writes, given to the posting
// through its own records instead.
inline Fields without(const Fields& fields, std::initializer_list<const char*> names) {
    Fields out;
    for (const auto& f : fields)
        if (std::none_of(names.begin(), names.end(), [&](const char* n) { return rt::UPPER(f.first) == n; }))
            out.push_back(f);
    return out;
}

// What the payments, the memos and the voids write: never given to a document's first save.
inline const std::initializer_list<const char*> kPaidLater = {"AMOUNTPAID", "AMOUNTOWED", "DATEPAID", "VOIDINVOICE",
                                                             "VOIDCREDITMEMO", "VOIDPURCHASEORDER", "VOIDDATE",
                                                             "VOIDSALESMAN", "CREDITCHECK"};

// An invoice (or quote) a test adds to a loaded folder, given as a fixture gives it: saved with its
// lines as the invoice form saves it, its stated "AmountPaid" then paid on its date as the payment
// form posts it, then voided as the invoice list voids it (a void quote is saved void). A quote
// takes no payment: one stated paid is the test's fault.
inline void add_invoice(const Fields& head, const std::vector<Fields>& lines) {
    const InvoiceRecord stated_doc = record_of<InvoiceRecord>("INVOICE", head);
    InvoiceRecord doc = record_of<InvoiceRecord>("INVOICE", without(head, kPaidLater));
    if (stated_doc.Quotes && stated_doc.VoidInvoice) {
        doc.VoidInvoice = 1;
        doc.VOIDDATE = stated_doc.VOIDDATE;
    }
    std::vector<DescriptionRecord> made;
    // A line's back order is what the stock on hand leaves it.
    for (const Fields& l : lines)
        made.push_back(record_of<DescriptionRecord>("DESCRIPTION", without(l, {"AMOUNTBACKORDERED", "BACKORDER"})));
    post_invoice(doc, made);
    if (stated_doc.AmountPaid != 0) {
        ASSERT_FALSE(stated_doc.Quotes) << "quote " << doc.InvoiceNo << " stated paid: no payment lands on a quote";
        ASSERT_TRUE(test_posting::post_payment(doc.InvoiceNo, rt::CLIP(doc.CustomerNo), stated_doc.AmountPaid, doc.Date))
            << "payment of invoice " << doc.InvoiceNo;
    }
    if (stated_doc.VoidInvoice && !stated_doc.Quotes) {
        ASSERT_FALSE(postings::sales::void_document(doc.InvoiceNo, stated_doc.VOIDDATE ? stated_doc.VOIDDATE : doc.Date,
                                                    rt::CLIP(stated_doc.VOIDSALESMAN)))
            << "invoice " << doc.InvoiceNo << " voided";
    }
}

// Lines added to a stored invoice, as the line form stores each (priced on the invoice's terms,
// its stock and back order moved), then the invoice totalled from its lines as stored and saved
// again; in one transaction, as many lines as a test needs.
inline void add_lines(int32_t invoice_no, std::vector<DescriptionRecord> lines) {
    InvoiceRecord doc = test_posting::invoice_on_file(invoice_no);
    ASSERT_EQ(doc.InvoiceNo, invoice_no) << "no invoice " << invoice_no << " to add lines to";
    const SetUpRecord setup = test_posting::setup_on_file();
    const CustomerRecord customer = test_posting::customer_on_file(rt::CLIP(doc.CustomerNo));
    const domain::LineRules rules = domain::line_rules(setup, doc, customer);
    postings::sales::PostingFiles files;
    ASSERT_TRUE(files.ok());
    abc::Transaction tx(nullptr, postings::sales::posting_files());
    ASSERT_TRUE(tx);
    for (DescriptionRecord& l : lines) {
        l.InvoiceNo = invoice_no;
        l.CustomerNo = doc.CustomerNo;
        if (l.Date == 0) l.Date = doc.Date;
        domain::compute_line(l, rules);
        const abc::Failure f = postings::sales::store_line(l, doc.Quotes != 0, &doc);
        ASSERT_FALSE(f) << "invoice " << invoice_no << " line " << l.ItemNo << " (" << l.StockNo << "): " << f->text;
    }
    // The form totals its lines as stored (their count included) before it saves.
    domain::compute_totals(doc, domain::sum_lines(postings::sales::document_lines(invoice_no)),
                           domain::document_rules(setup, customer, false));
    const abc::Failure f = postings::sales::save_document(doc).failure;
    ASSERT_FALSE(f) << "invoice " << invoice_no << ": " << f->text;
    ASSERT_TRUE(tx.commit());
}

// The folder as the postings left it, held to the product's check.
inline void expect_checked(const std::string& what) {
    ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << what;
}

template <class Record>
Record on_file(rt::file::File& file, Record& buffer, const rt::file::Key& key, int32_t Record::*number, int32_t no) {
    Opened opened(file);
    buffer = Record{};
    buffer.*number = no;
    rt::file::GET(file, key);
    const Record out = rt::ERRORCODE() ? Record{} : buffer;
    rt::CLEARERROR();
    return out;
}

// The figures a fixture states for a document and its lines, against what its postings stored.
template <class Line>
void expect_document(const char* document, const Block& head, const char* number_field, const char* label,
                     const void* stored, const std::vector<const char*>& figures, const std::vector<Block>& lines,
                     const char* line_number_field, const char* line_label, const std::vector<Line>& stored_lines,
                     const std::vector<const char*>& line_figures) {
    const Stated s = stated(head.fields, number_field);
    for (const char* f : figures) expect_stated(document, s.no, s, f, figure(label, stored, f));
    std::vector<Stated> mine;
    for (const Block& l : lines) mine.push_back(stated(l.fields, line_number_field));
    expect_lines_in_order((std::string("Line of ") + document).c_str(), mine, s.no, line_label, stored_lines,
                          line_figures);
}

// Loads a fixture file into the data folder of the current directory: the records that set the
// firm up (company, customers, vendors, stock, serial numbers...) stored as stated, then the
// documents and ledger rows made as a clerk's saves make them, each through its form's posting:
//   - purchase orders ([PURORDER] with its [PURDESCRIPTION] lines), then invoices and quotes
//     ([INVOICE], [DESCRIPTION]) with the orders' receipts among them ([RECEIVE]: POrderNo,
//     StockNo, AMOUNTRECEIVED, DATERECEIVED, received as the receive form posts it), then credit
//     memos ([CREDIT], [CRSCRIPTION]), in the file's order;
//   - customer ledger rows ([FINANCE]: a payment of an invoice or on account, an opening balance,
//     a finance charge) as the payment form posts them, then vendor ledger rows ([VENFIN]) as the
//     vendor payment form posts them;
//   - then the documents stated void are voided, as their lists void them (a void quote is saved
//     void);
//   - then check-book entries and business expenses posted as their forms post them.
// A document's amount paid, owed and date paid come from its payments, a line's back order from
// the stock on hand: stated, they are checked like every other figure the postings write. A line of a document the fixture does not hold is
// refused: no clerk's save makes one.

inline void load(const std::filesystem::path& path) {
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no fixture " << path;
    std::vector<Block> blocks;
    for (std::string line; std::getline(in, line);) {
        const std::string t = rt::trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            blocks.push_back(Block{.label = rt::UPPER(t.substr(1, t.size() - 2)), .fields = {}, .made_under = {}});
            continue;
        }
        const auto eq = t.find('=');
        ASSERT_NE(eq, std::string::npos) << "not a field: " << t;
        ASSERT_FALSE(blocks.empty()) << "a field before any record: " << t;
        const std::string name = rt::trim(t.substr(0, eq)), value = rt::trim(t.substr(eq + 1));
        if (rt::UPPER(name) == "MADEUNDER") blocks.back().made_under = value;
        else blocks.back().fields.emplace_back(name, value);
    }
    static const std::vector<std::string> posted = {"INVOICE", "DESCRIPTION", "CREDIT",  "CRSCRIPTION", "PURORDER",
                                                    "PURDESCRIPTION", "RECEIVE", "FINANCE", "VENFIN"};
    std::vector<ChckBookRecord> entries;
    std::vector<AccountRecord> expenses;
    for (const Block& b : blocks) {
        if (std::find(posted.begin(), posted.end(), b.label) != posted.end()) continue;
        store(b.label, b.fields);
        if (b.label == "CHCKBOOK") entries.push_back(*static_cast<ChckBookRecord*>(data::find_file(b.label)->record()));
        if (b.label == "ACCOUNT") expenses.push_back(*static_cast<AccountRecord*>(data::find_file(b.label)->record()));
    }
    keep_stock_openings();
    auto of_kind = [&](const char* label) {
        std::vector<const Block*> out;
        for (const Block& b : blocks)
            if (b.label == label) out.push_back(&b);
        return out;
    };
    // A document's lines in line order, as its form enters them.
    auto lines_for = [&](const char* label, const char* number_field, int32_t no) {
        std::vector<Block> out;
        for (const Block* b : of_kind(label))
            if (std::atoi(field_of(*b, number_field).c_str()) == no) out.push_back(*b);
        std::stable_sort(out.begin(), out.end(), [](const Block& a, const Block& b) {
            return std::atoi(field_of(a, "ItemNo").c_str()) < std::atoi(field_of(b, "ItemNo").c_str());
        });
        return out;
    };
    auto holds = [&](const char* label, const char* number_field, const std::string& no) {
        for (const Block* b : of_kind(label))
            if (std::atoi(field_of(*b, number_field).c_str()) == std::atoi(no.c_str())) return true;
        return false;
    };
    for (const auto& [line, head, field] : {std::tuple{"DESCRIPTION", "INVOICE", "InvoiceNo"},
                                            std::tuple{"CRSCRIPTION", "CREDIT", "CreditMemoNo"},
                                            std::tuple{"PURDESCRIPTION", "PURORDER", "PurOrderNo"}})
        for (const Block* b : of_kind(line)) {
            const std::string no = field_of(*b, field);
            ASSERT_TRUE(holds(head, rt::UPPER(head) == "PURORDER" ? "POrderNo" : field, no))
                << "fixture " << path << ": a " << line << " line of " << head << " " << no << ", which it does not hold";
        }
    for (const Block* b : of_kind("PURORDER")) {
        PurOrderRecord order = record_of<PurOrderRecord>("PURORDER", without(b->fields, kPaidLater));
        reserve("PURORDER", "POrderNo", order.POrderNo);
        std::vector<PurDescriptionRecord> lines;
        for (const Block& l : lines_for("PURDESCRIPTION", "PurOrderNo", order.POrderNo))
            lines.push_back(record_of<PurDescriptionRecord>("PURDESCRIPTION", l.fields));
        under_tax_system(b->made_under, [&] {
            ASSERT_EQ(test_posting::post_order(order, lines), order.POrderNo) << "purchase order " << order.POrderNo;
        });
    }
    for (const Block* r : of_kind("RECEIVE"))
        ASSERT_TRUE(holds("PURORDER", "POrderNo", field_of(*r, "POrderNo")))
            << "fixture " << path << ": a receipt of order " << field_of(*r, "POrderNo") << ", which it does not hold";
    // Invoices and receipts in the file's order: a receipt puts its units on hand before the
    // invoices after it take their back orders from the stock.
    for (const Block& block : blocks) {
        if (block.label == "RECEIVE") {
            const StstrendRecord row = record_of<StstrendRecord>("STSTREND", block.fields);
            ASSERT_EQ(test_posting::receive(std::atoi(field_of(block, "POrderNo").c_str()),
                                            {{rt::CLIP(row.StockNo), row.AMOUNTRECEIVED}}, row.DATERECEIVED),
                      1)
                << "receipt of " << row.StockNo << " on order " << field_of(block, "POrderNo");
            continue;
        }
        if (block.label != "INVOICE") continue;
        const Block* b = &block;
        const bool void_quote = field_of(*b, "Quotes") == "1" && field_of(*b, "VoidInvoice") == "1";
        InvoiceRecord doc = record_of<InvoiceRecord>("INVOICE", without(b->fields, kPaidLater));
        if (void_quote) {
            doc.VoidInvoice = 1;
            doc.VOIDDATE = record_of<InvoiceRecord>("INVOICE", b->fields).VOIDDATE;
        }
        std::vector<DescriptionRecord> lines;
        // A line's back order is what the stock on hand leaves it, never the fixture's.
        for (const Block& l : lines_for("DESCRIPTION", "InvoiceNo", doc.InvoiceNo))
            lines.push_back(record_of<DescriptionRecord>("DESCRIPTION", without(l.fields, {"AMOUNTBACKORDERED", "BACKORDER"})));
        under_tax_system(b->made_under, [&] { post_invoice(doc, lines); });
    }
    for (const Block* b : of_kind("CREDIT")) {
        CreditRecord memo = record_of<CreditRecord>("CREDIT", without(b->fields, kPaidLater));
        reserve("CREDIT", "CreditMemoNo", memo.CreditMemoNo);
        std::vector<CrscriptionRecord> lines;
        for (const Block& l : lines_for("CRSCRIPTION", "CreditMemoNo", memo.CreditMemoNo))
            lines.push_back(record_of<CrscriptionRecord>("CRSCRIPTION", l.fields));
        under_tax_system(b->made_under, [&] {
            ASSERT_EQ(test_posting::post_memo(memo, lines), memo.CreditMemoNo) << "credit memo " << memo.CreditMemoNo;
        });
    }
    if (!of_kind("FINANCE").empty()) {
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) m->Open();
        for (const Block* b : of_kind("FINANCE")) {
            FinanceRecord row = record_of<FinanceRecord>("FINANCE", b->fields);
            if (row.Date) {
                row.MONTH = rt::MONTH(row.Date);
                row.Year = rt::YEAR(row.Date);
            }
            postings::customers::complete_row(row);
            abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
            ASSERT_TRUE(tx);
            FIN = row;
            ASSERT_FALSE(abc::insert(ACCESS_FINANCE)) << "ledger row of " << row.CustomerNo;
            row = FIN;
            const abc::Failure failure = postings::customers::apply_ledger_row(row, nullptr);
            ASSERT_FALSE(failure) << "ledger row of " << row.CustomerNo << " on invoice " << row.InvoiceNo << ": "
                                  << (failure ? failure->text : std::string());
            FIN = row;
            ASSERT_FALSE(abc::update(ACCESS_FINANCE));
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_CUSTOMER, ACCESS_INVOICE, ACCESS_FINANCE}) m->Close();
    }
    if (!of_kind("VENFIN").empty()) {
        for (auto* m : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Open();
        for (const Block* b : of_kind("VENFIN")) {
            VenFinRecord row = record_of<VenFinRecord>("VENFIN", b->fields);
            postings::vendors::settle_payment(row);
            abc::Transaction tx(nullptr, postings::vendors::posting_files());
            ASSERT_TRUE(tx);
            VEF = row;
            ASSERT_FALSE(abc::insert(ACCESS_VENFIN)) << "vendor ledger row of " << row.Vendor;
            row = VEF;
            const abc::Failure failure = postings::vendors::apply_payment(row, nullptr);
            ASSERT_FALSE(failure) << "vendor ledger row of " << row.Vendor << " on order " << row.POrderNo << ": "
                                  << (failure ? failure->text : std::string());
            VEF = row;
            ASSERT_FALSE(abc::update(ACCESS_VENFIN));
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_TOTALINV, ACCESS_ACCOUNT, ACCESS_PURORDER, ACCESS_VENDOR, ACCESS_VENFIN}) m->Close();
    }
    for (const Block* b : of_kind("INVOICE")) {
        const InvoiceRecord stated_doc = record_of<InvoiceRecord>("INVOICE", b->fields);
        if (!stated_doc.VoidInvoice || stated_doc.Quotes) continue;
        ASSERT_FALSE(postings::sales::void_document(stated_doc.InvoiceNo, stated_doc.VOIDDATE, stated_doc.VOIDSALESMAN))
            << "invoice " << stated_doc.InvoiceNo << " voided";
    }
    for (const Block* b : of_kind("CREDIT")) {
        const CreditRecord stated_memo = record_of<CreditRecord>("CREDIT", b->fields);
        if (!stated_memo.VoidCreditMemo) continue;
        ASSERT_FALSE(postings::credits::void_credit_memo(stated_memo.CreditMemoNo, stated_memo.VOIDDATE,
                                                         stated_memo.VOIDSALESMAN))
            << "credit memo " << stated_memo.CreditMemoNo << " voided";
    }
    for (const Block* b : of_kind("PURORDER")) {
        const PurOrderRecord stated_order = record_of<PurOrderRecord>("PURORDER", b->fields);
        if (!stated_order.VoidPurchaseOrder) continue;
        ASSERT_FALSE(postings::purchasing::void_order(stated_order.POrderNo, stated_order.VOIDDATE,
                                                      stated_order.VOIDSALESMAN, {}))
            << "purchase order " << stated_order.POrderNo << " voided";
    }
    // The figures the fixture states, against what the postings stored.
    static const auto with_paid = [](std::vector<const char*> figures) {
        figures.push_back("AMOUNTPAID");
        figures.push_back("AMOUNTOWED");
        return figures;
    };
    for (const Block* b : of_kind("INVOICE")) {
        const int32_t no = std::atoi(field_of(*b, "InvoiceNo").c_str());
        const InvoiceRecord doc = on_file(INVOICE, INV, INV_InvoiceNo_Key, &InvoiceRecord::InvoiceNo, no);
        expect_document("invoice", *b, "InvoiceNo", "INVOICE", &doc, with_paid(kInvoiceFigures),
                        lines_for("DESCRIPTION", "InvoiceNo", no), "InvoiceNo", "DESCRIPTION",
                        postings::sales::document_lines(no), kLineFigures);
    }
    for (const Block* b : of_kind("CREDIT")) {
        const int32_t no = std::atoi(field_of(*b, "CreditMemoNo").c_str());
        const CreditRecord memo = on_file(CREDIT, CRE, CRE_CreditMemoNo_Key, &CreditRecord::CreditMemoNo, no);
        Opened lines(CRSCRIPTION);
        std::vector<CrscriptionRecord> stored;
        for (const auto& l : lines_of(CRSCRIPTION, CRS, CRS_CreditMemoNo_Key, no, &CrscriptionRecord::CreditMemoNo))
            stored.push_back(l.first);
        expect_document("credit memo", *b, "CreditMemoNo", "CREDIT", &memo, kMemoFigures,
                        lines_for("CRSCRIPTION", "CreditMemoNo", no), "CreditMemoNo", "CRSCRIPTION", stored,
                        kMemoLineFigures);
    }
    for (const Block* b : of_kind("PURORDER")) {
        const int32_t no = std::atoi(field_of(*b, "POrderNo").c_str());
        const PurOrderRecord order = on_file(PURORDER, PUR, PUR_POrderNo_Key, &PurOrderRecord::POrderNo, no);
        Opened lines(PURDESCRIPTION);
        std::vector<PurDescriptionRecord> stored;
        for (const auto& l : lines_of(PURDESCRIPTION, PUD, PUD_PurOrderItem_Key, no, &PurDescriptionRecord::PurOrderNo))
            stored.push_back(l.first);
        expect_document("purchase order", *b, "POrderNo", "PURORDER", &order, with_paid(kOrderFigures),
                        lines_for("PURDESCRIPTION", "PurOrderNo", no), "PurOrderNo", "PURDESCRIPTION", stored,
                        kOrderLineFigures);
    }
    post_entries(entries, expenses);
    count_stock_items();
    count_parties();
    ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "fixture " << path;
}

}  // namespace reports_fixture
