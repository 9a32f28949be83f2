// The printer list over the print layer: with no printers at all, and over a list the test
// installs in place of the system's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rt/print/printer.h"
#include "platform/rt/strings.h"
#include "routines/utilclasses/printer_list.h"

namespace {

using rt::print::PrinterInfo;

// Installs a printer list for one test; the empty backend comes back afterwards.
class PrinterList : public ::testing::Test {
protected:
    void install(std::vector<PrinterInfo> list) {
        rt::print::OutputBackend b;
        b.printers = [list] { return list; };
        rt::print::set_output_backend(std::move(b));
    }
    void TearDown() override { rt::print::set_output_backend({}); }

    static std::vector<std::string> names(const PRINTERQUEUE& q) {
        std::vector<std::string> v;
        for (const auto& e : q) v.push_back(e.PRINTERNAME);
        return v;
    }
};

TEST_F(PrinterList, NoPrintersInstalledGivesAnEmptyListAndNoDefault) {
    APIPRINTERCLASS p;
    EXPECT_EQ(p.PRINTERQ, nullptr);
    p.INIT();
    ASSERT_NE(p.PRINTERQ, nullptr);
    EXPECT_TRUE(p.PRINTERQ->empty());
    EXPECT_EQ(p.DEFAULTPRINTER, ",,,");

    PRINTERQUEUE q;
    EXPECT_EQ(GETPRINTERLIST(q), 1);
    EXPECT_TRUE(q.empty());
    char buf[16];
    EXPECT_FALSE(GETDEFAULTPRINTER(buf, sizeof buf));
    EXPECT_STREQ(buf, ",,,");

    p.KILL();
    EXPECT_EQ(p.PRINTERQ, nullptr);
    p.KILL();  // a second one does nothing
    EXPECT_EQ(p.PRINTERQ, nullptr);
}

TEST_F(PrinterList, ListsPrintersInTheirOrderWithTheDefault) {
    install({{"Zeta", "Back office", "Laser", false},
             {"alpha", "", "Ink", false},
             {"Office", "Front desk", "Laser", true},
             {"Zeta", "Back office", "Laser", false}});
    APIPRINTERCLASS p;
    p.INIT();
    ASSERT_NE(p.PRINTERQ, nullptr);
    // Not sorted, doubles kept, the default not moved to the front.
    EXPECT_EQ(names(*p.PRINTERQ), (std::vector<std::string>{"Zeta", "alpha", "Office", "Zeta"}));
    EXPECT_EQ((*p.PRINTERQ)[0].SHOWNAME, "Zeta on Back office");
    EXPECT_EQ((*p.PRINTERQ)[1].SHOWNAME, "alpha on");  // kept without trailing blanks
    EXPECT_EQ(p.DEFAULTPRINTER, "Office");
    EXPECT_EQ(p.GETDEFAULTPRINTER(), "Office");

    PRINTERQUEUE q;
    EXPECT_EQ(GETPRINTERLIST(q), 3);

    // A second RESET appends every printer again after the first set.
    p.RESET();
    EXPECT_EQ(p.PRINTERQ->size(), 8u);
    EXPECT_EQ((*p.PRINTERQ)[6].PRINTERNAME, "Office");
    p.KILL();
    EXPECT_EQ(p.PRINTERQ, nullptr);
}

TEST_F(PrinterList, DefaultMatchesWithoutRegardToCaseAndTheLastMatchCounts) {
    install({{"LASER", "", "", false}, {"laser", "", "", true}, {"Laser ", "", "", false}, {"Ink", "", "", false}});
    PRINTERQUEUE q;
    q.push_back({"earlier on x", "earlier"});  // entries already there stay in front
    EXPECT_EQ(GETPRINTERLIST(q), 4);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].PRINTERNAME, "earlier");
}

TEST_F(PrinterList, InitRunsTheDerivedReset) {
    install({{"Office", "", "", true}});
    struct Counting : APIPRINTERCLASS {
        int resets = 0;
        void RESET() override {
            ++resets;
            APIPRINTERCLASS::RESET();
        }
    } p;
    p.INIT();
    EXPECT_EQ(p.resets, 1);
    EXPECT_EQ(p.PRINTERQ->size(), 1u);
}

TEST_F(PrinterList, LongNamesAreCutToTheFieldsAndTheBuffer) {
    std::string long_name = rt::ALL("é", 300);
    install({{"Ink", "", "", false}, {long_name, rt::ALL("p", 300), "", true}});
    PRINTERQUEUE q;
    EXPECT_EQ(GETPRINTERLIST(q), 2);  // the cut entry is still the default's
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(rt::LEN(q[1].PRINTERNAME), 255);
    EXPECT_EQ(q[1].SHOWNAME, q[1].PRINTERNAME);  // " on " and the place fall beyond 255

    // The routine's buffer holds whole characters only, and always its terminating zero.
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_TRUE(GETDEFAULTPRINTER(buf, sizeof buf));
    EXPECT_STREQ(buf, "ééé");  // 7 bytes available: three two-byte characters
    APIPRINTERCLASS p;
    p.INIT();
    EXPECT_EQ(p.DEFAULTPRINTER, rt::ALL("é", 256));  // 256 characters, however many bytes
}

}  // namespace
