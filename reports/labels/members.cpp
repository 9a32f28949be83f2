// The label reports: customers (address, shipping, postal bar code), stock (text, Code 39),
// the company's own address and vendors, each a member of the one label run.
#include <memory>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/labels/label_run.h"

namespace reports::labels {

using listing::Cell;
using routines::AddressBlock;

namespace {

// The values of one label, kept by the run rather than in process-wide variables.
struct Values {
    AddressBlock to, ship, from;
    std::string bars;
};
using Shared = std::shared_ptr<Values>;

Cell line(const Shared& v, std::string AddressBlock::*part, AddressBlock Values::*block = &Values::to, int points = 9) {
    return text([v, part, block] { return (*v).*block.*part; }, points);
}
std::vector<Cell> address_lines(const Shared& v, AddressBlock Values::*block, bool name_line) {
    std::vector<Cell> lines = {line(v, &AddressBlock::company, block), line(v, &AddressBlock::address, block),
                               line(v, &AddressBlock::address2, block), line(v, &AddressBlock::address3, block),
                               line(v, &AddressBlock::city, block)};
    if (name_line) lines.push_back(line(v, &AddressBlock::name, block));
    return lines;
}

// The company's return address on a shipping label: name, street, city line and phone.
AddressBlock return_address() {
    AddressBlock b;
    b.company = rt::CLIP(SET.COMPANYNAME).substr(0, 40);
    b.address = rt::CLIP(SET.ADDRESS);
    std::string city = rt::CLIP(SET.CITY);
    if (!rt::CLIP(SET.STATE).empty()) city += ", " + rt::CLIP(SET.STATE);
    if (!rt::CLIP(SET.ZIPCODE).empty()) city += "  " + rt::CLIP(SET.ZIPCODE);
    b.address2 = city;
    if (!SER.NOCOMPANYPHONENO && !rt::CLIP(SET.PHONENO).empty()) {
        b.address3 = rt::CLIP(SER.PHONESTRING) + " " + rt::CLIP(SET.PHONENO);
        if (!rt::CLIP(SET.FAXNO).empty()) b.address3 += " / Fax: " + rt::CLIP(SET.FAXNO);
    }
    return b;
}

void reset_modes() { GLO.STARTUP = 0; }

int customer_labels(bool with_barcode) {
    auto v = std::make_shared<Values>();
    const bool shipping = !with_barcode && GLO.STARTUP == data::Startup::CustomerShippingLabels;
    const bool address = GLO.STARTUP == data::Startup::CustomerAddressLabels;
    LabelMember m;
    m.procedure = with_barcode ? "Prn:CustomerLabelwithBarCode" : "Prn:CustomerLabel";
    m.progress = "Printing Customers Address Labels";
    m.kind = data::LabelKind::Customer;
    m.primary = "CUSTOMER";
    m.key = "CUS:CustomerNo_Key";
    m.tag_list = tags::TagPosCustomers;
    m.tag_position = "CUS:CustomerNo";
    m.shipping = shipping;
    m.row = [v, shipping] {
        v->to = routines::customer_block(CUS, SET, SER);
        v->ship = routines::shipping_block(CUS, SET, SER);
        v->bars = rt::CLIP(CUS.SUPSCSVALUE);
        if (shipping && !SER.NOCOMPANYADDRESS) v->from = return_address();
    };
    m.lines = [v, shipping, with_barcode](const LabelSize& size) {
        std::vector<Cell> lines;
        if (shipping) {
            // The return address over the ship-to block; left off when the setup says so.
            lines.push_back(text([v] { return v->from.company.empty() ? std::string() : "FROM: " + v->from.company; }));
            lines.push_back(line(v, &AddressBlock::address, &Values::from));
            lines.push_back(line(v, &AddressBlock::address2, &Values::from));
            lines.push_back(line(v, &AddressBlock::address3, &Values::from));
            lines.push_back(text([v] { return "TO: " + v->ship.company; }, 11, size.height / 14));
            for (auto part : {&AddressBlock::address, &AddressBlock::address2, &AddressBlock::address3, &AddressBlock::city,
                              &AddressBlock::name, &AddressBlock::phone})
                lines.push_back(text([v, part] { return v->ship.*part; }, 11, size.height / 14));
            return lines;
        }
        if (with_barcode) lines.push_back(barcode([v] { return v->bars; }, "USPSTTF", 16));
        auto block = address_lines(v, &Values::to, !with_barcode);
        lines.insert(lines.end(), block.begin(), block.end());
        return lines;
    };
    m.on_close = reset_modes;
    // Any other mode walks the tags and prints nothing.
    if (!address && !shipping) {
        m.row = {};
        m.lines = [](const LabelSize&) { return std::vector<Cell>{}; };
    }
    return run_labels(m);
}

// The stock labels: text, or the stock number as a Code 39 bar code.
int stock_labels(bool with_barcode) {
    LabelMember m;
    m.procedure = with_barcode ? "Prn:InventoryLabelBarCode" : "Prn:InventoryLabel";
    m.progress = "Printing Inventory Labels";
    m.kind = data::LabelKind::Stock;
    m.primary = "STOCK";
    m.key = "STO:Catagory_Key";
    m.tag_list = tags::TagPosStock;
    m.tag_position = "STO:StockNo";
    m.top = 500;
    // Copies 0: as many as the item has on hand.
    m.copies_when_zero = [] { return int(std::max(0.0, double(STO.AmountInStock))); };
    auto price = [] { return "Price: " + rt::LEFT(rt::FORMAT(double(STO.LabelPrice), "@n$10.2")); };
    m.lines = [with_barcode, price](const LabelSize& size) {
        std::vector<Cell> lines;
        if (with_barcode) {
            const int points = size.width == 2500 ? 24 : size.height > 1000 ? 48 : 28;
            lines.push_back(text([price] { return SER.ADDPRICETOINVENTORYLABELS ? price() : rt::CLIP(STO.Catagory); }));
            lines.push_back(barcode([] { return "*" + rt::CLIP(STO.StockNo) + "*"; }, "Free 3 of 9", points));
            lines.push_back(text([] { return "*" + rt::CLIP(STO.StockNo) + "*"; }));
            lines.push_back(text([] {
                return rt::CLIP(SER.ADDSHORTDESCRIPTIONTOSTOCKNO ? STO.ShortDescription : STO.PartNo);
            }));
            return lines;
        }
        lines.push_back(text([] { return rt::CLIP(STO.Catagory); }));
        lines.push_back(text([] { return rt::CLIP(STO.StockNo); }));
        lines.push_back(text([] { return rt::CLIP(STO.PartNo); }));
        lines.push_back(text([] { return rt::CLIP(STO.Description).substr(0, 40); }));
        lines.push_back(text([price] { return SER.ADDPRICETOINVENTORYLABELS ? price() : std::string(); }));
        return lines;
    };
    return run_labels(m);
}

int vendor_labels(bool with_barcode) {
    auto v = std::make_shared<Values>();
    LabelMember m;
    m.procedure = with_barcode ? "Prn:VendorLabelwithBarCode" : "Prn:VendorLabel";
    m.progress = "Printing Vendor Labels";
    m.kind = data::LabelKind::Vendor;
    m.primary = "VENDOR";
    m.key = "VEN:Vendor_Key";
    m.tag_list = tags::TagPosVendors;
    m.tag_position = "VEN:Vendor";
    m.row = [v] {
        v->to = routines::vendor_block(VEN, SET);
        v->bars = rt::CLIP(VEN.VUpscsValue);
    };
    m.lines = [v, with_barcode](const LabelSize&) {
        std::vector<Cell> lines;
        if (with_barcode) lines.push_back(barcode([v] { return v->bars; }, "USPSTTF", 16));
        for (auto part : {&AddressBlock::name, &AddressBlock::address, &AddressBlock::address2, &AddressBlock::address3,
                          &AddressBlock::city})
            lines.push_back(line(v, part));
        return lines;
    };
    m.on_close = reset_modes;
    return run_labels(m);
}

// A label per line of the tagged invoices: the line's stock number behind its caption, its
// description (with the unit price when the setup asks) and the quantity below.
int invoice_line_labels() {
    struct Line {
        std::string stock_no, text;
    };
    auto v = std::make_shared<Line>();
    LabelMember m;
    m.procedure = "Prn:InvoiceLabel";
    m.progress = "Printing Invoice Labels";
    m.kind = data::LabelKind::Stock;
    m.tag_list = tags::TagInvoices;
    m.top = 500;
    m.files = {"INVOICE"};
    m.tagged_lines = LabelMember::TaggedLines{"DESCRIPTION", "DEC:InvoiceNo_Key", [](int32_t invoice) {
                                                  DEC = {};
                                                  DEC.InvoiceNo = invoice;
                                              }};
    m.row = [v] {
        v->stock_no = rt::SUB(rt::CLIP(SER.STOCKNOSTRING) + " " + rt::CLIP(DEC.StockNo), 1, 30);
        std::string text = rt::CLIP(DEC.DESCRIPTION);
        if (SER.ADDPRICETOINVENTORYLABELS) {
            std::string picture = rt::CLIP(GLO.CURRENCYNAME.str());
            text += " - " + rt::CLIP(SER.PRICESTRING) + " " +
                    rt::LEFT(rt::FORMAT(double(DEC.PRICE), picture.empty() ? "@n-14.2" : picture));
        }
        text = rt::CLIP(rt::SUB(text, 1, 500));
        v->text = rt::SUB(text + "\r\n" + rt::CLIP(SER.QUANTITYSTRING) + " " + rt::number_text(DEC.QUANTITY), 1, 500);
    };
    m.lines = [v](const LabelSize& size) {
        // Where the lines sit on each size: the stock number's top, the text box's top and height.
        struct Place {
            int width, stock_y, text_y, text_h;
        };
        static const Place places[] = {{2500, 104, 281, 635}, {2750, 83, 281, 615}, {4115, 63, 271, 625}, {4000, 365, 583, 802}};
        Place at = places[0];
        for (const Place& p : places)
            if (p.width == size.width) at = p;
        const int points = size.width == 2500 ? 9 : 11;  // the dot-matrix size in the smaller face
        std::vector<Cell> lines;
        lines.push_back(text([] { return std::string(); }, points, at.stock_y));
        lines.push_back(text([v] { return v->stock_no; }, points, at.text_y - at.stock_y));
        Cell box = text([v] { return v->text; }, points, at.text_h);
        box.wrap = true;
        lines.push_back(box);
        return lines;
    };
    return run_labels(m);
}

// The company's own address from the setup: no tag list.
int company_labels() {
    LabelMember m;
    m.procedure = "Prn:UserLabel";
    m.progress = "Printing Company Labels";
    m.kind = data::LabelKind::Company;
    m.primary = "SETUP";
    m.lines = [](const LabelSize&) {
        std::vector<Cell> lines;
        lines.push_back(text([] { return rt::CLIP(SET.COMPANYNAME).substr(0, 40); }));
        lines.push_back(text([] { return rt::CLIP(SET.ADDRESS); }));
        lines.push_back(text([] { return rt::CLIP(SET.ADDRESS2); }));
        lines.push_back(text([] {
            std::string city = rt::CLIP(SET.CITY);
            if (!rt::CLIP(SET.STATE).empty()) city += ", " + rt::CLIP(SET.STATE);
            return city + "  " + rt::CLIP(SET.ZIPCODE);
        }));
        lines.push_back(text([] { return rt::CLIP(SET.PHONENO).empty() ? std::string() : "Ph: " + rt::CLIP(SET.PHONENO); }));
        return lines;
    };
    return run_labels(m);
}

const bool registered = [] {
    const std::pair<const char*, int (*)()> members[] = {
        {"PRN:CUSTOMERLABEL", [] { return customer_labels(false); }},
        {"PRN:CUSTOMERLABELWITHBARCODE", [] { return customer_labels(true); }},
        {"PRN:INVENTORYLABEL", [] { return stock_labels(false); }},
        {"PRN:INVENTORYLABELBARCODE", [] { return stock_labels(true); }},
        {"PRN:VENDORLABEL", [] { return vendor_labels(false); }},
        {"PRN:VENDORLABELWITHBARCODE", [] { return vendor_labels(true); }},
        {"PRN:USERLABEL", [] { return company_labels(); }},
        {"PRN:INVOICELABEL", [] { return invoice_line_labels(); }},
    };
    for (const auto& [name, fn] : members) {
        // The company's labels need no selection: the menu starts them itself.
        const bool company = std::string(name) == "PRN:USERLABEL";
        rt::register_procedure({name, company ? "Reports|Labels" : "", company ? "Company Address Labels..." : "",
                                [fn] { fn(); }});
    }
    return true;
}();

}  // namespace
}  // namespace reports::labels
