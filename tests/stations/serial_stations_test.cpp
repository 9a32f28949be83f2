// Serial numbers and stock at two stations over one folder: each station a thread with its own file
// managers and connections, doing what its clerk's forms post, in the order two clerks can make it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/rt/error.h"
#include "postings/sales.h"
#include "tests/invariants/walk_firm.h"
#include "tests/stations/station_thread.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

namespace {

using abc::Level;
using data::FileId;

using stations_test::Station;

// Station hands over one piece of work and blocks until it is done, so the two threads never run
// at once and the order of the calls below is the order of the postings.
class SerialsAtTwoStations : public invariants_test::WalkFirm {
protected:
    // Call it inside a station's work: the number is then reserved through that thread's own file
    // managers. Customer "C1" gets the name "Last C1".
    static InvoiceRecord new_invoice(const std::string& customer) {
        InvoiceRecord d{};
        d.InvoiceNo = test_posting::reserve_invoice();
        d.CustomerNo = customer;
        d.LName = "Last " + customer;
        d.Customer = d.LName;
        d.Date = rt::TODAY();
        d.Month = rt::MONTH(d.Date);
        d.Year = rt::YEAR(d.Date);
        d.DISPLAYREBILLCYCLE = "None";
        return d;
    }
    // Number, customer and date are copied from the invoice, so it must hold its reserved number
    // first.
    static DescriptionRecord serial_line(const InvoiceRecord& d, const std::string& serial) {
        DescriptionRecord l{};
        l.InvoiceNo = d.InvoiceNo;
        l.CustomerNo = d.CustomerNo;
        l.Date = d.Date;
        l.StockNo = "SER";
        l.DESCRIPTION = "Item SER";
        l.SERIALNO = serial;
        l.QUANTITY = 1;
        l.PRICE = 10;
        l.COST = 4;
        l.TAXABLE = 1;
        return l;
    }
    std::string folder() { return invariants::describe(invariants::check_folder(data())); }
};

TEST_F(SerialsAtTwoStations, ANumberBothTagIsSoldOnceTheLaterLineRefusedNamingIt) {
    Station first, second;
    InvoiceRecord a, b;
    DescriptionRecord la, lb;
    // Both lines are built with SN-3 before either is stored, so the second is already stale when
    // it is posted.
    first([&] { a = new_invoice("C1"); la = serial_line(a, "SN-3"); });
    second([&] { b = new_invoice("C3"); lb = serial_line(b, "SN-3"); });
    ASSERT_NE(a.InvoiceNo, b.InvoiceNo);
    first([&] { EXPECT_FALSE(postings::sales::store_line(la, false, &a)); });
    // Kept outside the lambda so the test's own thread can assert on it; an ASSERT inside would
    // only leave the lambda.
    abc::Failure refused;
    second([&] { refused = postings::sales::store_line(lb, false, &b); });
    // Must stop the test here, since the next check dereferences the failure.
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->text.find("SN-3"), std::string::npos) << refused->text;
    EXPECT_EQ(folder(), "");
}

}  // namespace
