#pragma once
// The clerk's finance statement (included at the end of clerk.h): one customer's statement
// printed from the menu, the customer highlighted in the customer list, for a month after
// everything the walk dates; the run books the statement's finance charge on the customer's
// ledger, which the model follows.
#include <cctype>
#include <mutex>

#include "domain/ledger.h"
#include "platform/rt/date.h"
#include "platform/rt/print/printer.h"
#include "tests/invariants/walk.h"
#include "tests/support/golden.h"

namespace clerk {

namespace statements_detail {

// The first figure after "Finance Charge" on the statement's page, in cents; nullopt when the
// page shows none.
inline std::optional<Cents> printed_charge(const std::string& page) {
    const auto at = page.find("Finance Charge");
    if (at == std::string::npos) return std::nullopt;
    const auto bar = page.find('|', at);
    if (bar == std::string::npos) return std::nullopt;
    std::string figure;
    for (size_t i = bar + 1; i < page.size() && page[i] != '\n' && page[i] != '|'; ++i)
        if (std::isdigit(static_cast<unsigned char>(page[i])) || page[i] == '.' || page[i] == '-') figure += page[i];
    if (figure.empty()) return std::nullopt;
    return domain::to_cents(rt::to_number(figure));
}

inline std::string date_text(int32_t day) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", rt::MONTH(day), rt::DAY(day), rt::YEAR(day));
    return b;
}

}  // namespace statements_detail

inline bool Clerk::finance_statement() {
    // The charge is on what the customer owes from both stations' work, which one clerk's model
    // does not hold.
    if (two_stations) return true;
    auto browse = open_menu("BRW:CUSTOMER", "Customers*");
    if (!browse) return false;
    std::string customer;
    if (!choose_customer(browse, customer)) return false;
    if (customer.empty()) return true;

    // A month after the last statement's: what the walk dated so far lies before it, and no
    // charge of that month is booked yet.
    ++statement_months_;
    const int32_t today = rt::TODAY();
    int month = rt::MONTH(today) + statement_months_, year = rt::YEAR(today);
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    const int32_t start = rt::DATE(month, 1, year);
    const int32_t end = (month == 12 ? rt::DATE(1, 1, year + 1) : rt::DATE(month + 1, 1, year)) - 1;

    // The printer the statement goes to: its pages kept as text.
    std::mutex m;
    std::vector<std::string> printed;
    rt::print::OutputBackend out;
    out.print = [&](const rt::print::PageList& pages, const rt::print::PrinterSettings&, const std::string&) {
        std::lock_guard l(m);
        for (auto& p : golden::pages_text(pages)) printed.push_back(std::move(p));
        return rt::print::PrintResult{true, {}, {}};
    };
    out.supported = [](const std::string&, int) { return false; };
    rt::print::set_output_backend(out);
    rt::print::set_preview_handler([](const rt::print::PreviewRequest&) { return 1; });  // printed from the preview
    struct Unplug {
        ~Unplug() {
            rt::wait_all_threads(kWait);
            rt::print::set_output_backend({});
            rt::print::set_preview_handler({});
        }
    } unplug;

    const rt::ProcedureInfo* entry = nullptr;
    for (const auto& p : rt::procedures())
        if (p.menu == "Reports|Customers" && p.caption == "Finance Statement") entry = rt::find_procedure(p.name);
    if (!entry) return fail("no Finance Statement in the Reports menu");
    said("menu | Reports | Customers | Finance Statement");
    rt::START(entry->run);
    auto dates = wait("Select Dates...");
    if (!dates) return false;
    if (!type(dates, "?GLO:STARTDATE", statements_detail::date_text(start))) return false;
    if (!type(dates, "?GLO:ENDDATE", statements_detail::date_text(end))) return false;
    if (!press(dates, "?OK")) return false;
    note(browse, "", "close");
    browse.close();
    ui_->wait_closed(browse, kWait);
    if (!rt::wait_all_threads(kWait)) return fail("the statement did not end");
    if (!answer_boxes()) return false;

    std::lock_guard l(m);
    if (printed.size() != 1) return fail("the statement of " + customer + " printed " + std::to_string(printed.size()) + " pages");
    const auto charge = statements_detail::printed_charge(printed[0]);
    if (!charge) return fail("the statement of " + customer + " shows no finance charge:\n" + printed[0]);
    said("statement of " + customer + " | finance charge | " + amount_text(*charge));
    // What the clerk's figures make of it: the firm's rate of what the customer owed before the month.
    const Cents owed = model.customer_balance[customer];
    const Cents expected = domain::to_cents(domain::finance_charge(domain::from_cents(owed), walk::Firm::kFinanceCharge));
    if (*charge != expected)
        return fail("the statement of " + customer + " charges " + amount_text(*charge) + ", " +
                    std::to_string(walk::Firm::kFinanceCharge) + " % of the " + amount_text(owed) + " it owes is " +
                    amount_text(expected));
    model.customer_balance[customer] += *charge;
    return true;
}

}  // namespace clerk
