/*
 * Runs the built `open` program as a child process, then reads back in this process the data files
 * it left behind. The tests differ in what the program finds: an empty data folder, files with
 * changed and missing records, no data folder, or a restore stopped halfway. The fixture has
 * already moved into a scratch folder, so relative paths mean the same place here and in the
 * child. File objects and record buffers such as SETUP and SET are shared globals, and files
 * opened here are closed before the next run.
 */
#include "tests/programs/support.h"

namespace programs_test {
namespace {

using OpenProgram = Folder;

TEST_F(OpenProgram, EmptyFolderGetsEveryFileWithExactlyTheDefaults) {
    std::filesystem::create_directories("data");
    Run r = run("open");
    // A code of -1 means the program did not exit normally. Its output and errors are shown
    // together, and the checks below are not attempted.
    ASSERT_EQ(r.code, 0) << r.out;

    for (const auto& e : data::all_files()) EXPECT_TRUE(fs::EXISTS(e.file())) << e.decl->label;
    // Pins the size of the dictionary's list, so adding or dropping a data file means changing
    // this number.
    EXPECT_EQ(data::all_files().size(), 31u);

    auto setup = read_all(SETUP, SET);
    ASSERT_EQ(setup.size(), 1u);
    const SetUpRecord& s = setup[0];
    EXPECT_EQ(s.RECORDNO, 1);
    EXPECT_EQ(s.TOOLTIPOFF, 1);
    EXPECT_EQ(s.DISPLAYDATENAME, "mm/dd/yyyy");
    EXPECT_EQ(s.PRICE1, "Price 1");
    EXPECT_EQ(s.PRICE6, "Price 6");
    EXPECT_EQ(s.SHIPPING, 4);
    EXPECT_EQ(s.ShippingMethod, "UPS GRD");
    EXPECT_EQ(s.WALLPAPER, R"(.\wallpaper\Money.jpg)");
    EXPECT_EQ(s.REDLINEPURCHASEORDER, 1);
    EXPECT_EQ(s.REDLINEBUSINESSEXPENSES, 0);
    EXPECT_EQ(s.EMAILCATALOGESUBJECT, " Catalog");
    EXPECT_EQ(s.EMAILCATALOGEMESSAGE, "Attached is our new Catalog.  If you have any questions please call us.");
    EXPECT_EQ(s.LABORGLOBALTEXT, "Time and Labor Charges; See End of Invoice.");
    EXPECT_EQ(s.COMPANYNAME, "");

    auto setrep = read_all(SETREP, SER);
    ASSERT_EQ(setrep.size(), 1u);
    const SetRepRecord& p = setrep[0];
    EXPECT_EQ(p.USERLABELCOPIES, 30);
    EXPECT_EQ(p.COPIESINVOICE, 1);
    // The double quote after 2.625 is part of the value; the raw string lets it stand unescaped.
    EXPECT_EQ(p.DISPLAYLABELTYPE, R"(Avery 8160 Laser/InkJet - 2.625")");
    EXPECT_EQ(p.DATESTRING, "Date:");
    EXPECT_EQ(p.ATTNSTRING1, "ATTN:");
    EXPECT_EQ(p.GSTSTRING, "County:");
    EXPECT_EQ(p.ABNSTRING, "");
    EXPECT_EQ(p.ABNSTRING1, "ABN:");
    EXPECT_EQ(p.LABELLINE, "PLEASE PAY FROM THIS INVOICE");

    auto shipping = read_all(SHIPPING, SHI);
    // Position gives the record number: Airmail at index 0 is record 1, USPS at index 9 is record
    // 10.
    const std::vector<std::string> methods{"Airmail", "Customer", "Datapost", "Fedx", "Insured", "Royal Mail",
                                           "Special Delivery", "UPS Air", "UPS Grd", "USPS"};
    ASSERT_EQ(shipping.size(), methods.size());
    for (size_t i = 0; i < methods.size(); ++i) {
        EXPECT_EQ(shipping[i].RECORDNO, static_cast<int>(i + 1));
        EXPECT_EQ(shipping[i].SHIPPINGMETHOD, methods[i]);
    }

    auto totals = read_all(TOTALINV, TOT);
    ASSERT_EQ(totals.size(), 22u);
    // Compares whole records: apart from its number, 1 to 22, each must equal a value-initialised
    // one.
    for (size_t i = 0; i < totals.size(); ++i) EXPECT_EQ(totals[i], defaults_total(static_cast<int>(i + 1)));

    // Nothing else holds records.
    EXPECT_TRUE(read_all(CUSTOMER, CUS).empty());
    // read_all reports a failed open itself, so this also checks that the file can be opened.
    EXPECT_TRUE(read_all(TEMPFILE, TEM).empty());
}

TEST_F(OpenProgram, SecondRunAddsOnlyWhatIsMissing) {
    std::filesystem::create_directories("data");
    ASSERT_EQ(run("open").code, 0);

    // A user's changes, a few missing records and a stale temporary stock file.
    fs::OPEN(SETUP);
    SET.RECORDNO = 1;
    // The number set in the buffer selects the record. The GET fills in the other fields, so the
    // PUT writes them back unchanged beside the two edits.
    fs::GET(SETUP, SET_RecordNo_Key);
    SET.COMPANYNAME = "Acme";
    SET.PRICE1 = "Retail";
    fs::PUT(SETUP);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    fs::CLOSE(SETUP);
    fs::OPEN(SETREP);
    SER.RECORDNO = 1;
    fs::GET(SETREP, SER_RecordNo_Key);
    fs::DELETE(SETREP);
    fs::CLOSE(SETREP);
    fs::OPEN(TOTALINV);
    // Record 1 is edited while 5 and 22 are deleted, so 20 of the 22 remain, with one gap in the
    // middle and one at the end.
    for (int n : {1, 5, 22}) {
        // Clears what the previous pass left in the shared buffer.
        TOT = {};
        TOT.RECORDNO = static_cast<uint8_t>(n);
        fs::GET(TOTALINV, TOT_RecordNo_Key);
        ASSERT_EQ(rt::ERRORCODE(), 0);
        if (n == 1) {
            TOT.RETAIL = 12.5;
            TOT.TOTALITEMS = 3;
            fs::PUT(TOTALINV);
        } else {
            fs::DELETE(TOTALINV);
        }
    }
    fs::CLOSE(TOTALINV);
    fs::OPEN(SHIPPING);
    for (int n : {1, 2}) {
        SHI = {};
        SHI.RECORDNO = n;
        fs::GET(SHIPPING, SHI_RecordNo_Key);
        if (n == 1) fs::DELETE(SHIPPING);
        else {
            SHI.SHIPPINGMETHOD = "Courier";
            fs::PUT(SHIPPING);
        }
        // Covers whichever of DELETE and PUT this pass ended with.
        ASSERT_EQ(rt::ERRORCODE(), 0);
    }
    fs::CLOSE(SHIPPING);
    add_all(TEMPFILE, TEM, {TempFileRecord{}});
    {
        // The inner block closes the stream, so the text is on disk before the program starts.
        std::ofstream stale(dir / "TempFile.tps");
        stale << "left over";
    }

    Run r = run("open");
    ASSERT_EQ(r.code, 0) << r.out;

    auto setup = read_all(SETUP, SET);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].COMPANYNAME, "Acme");
    EXPECT_EQ(setup[0].PRICE1, "Retail");
    auto setrep = read_all(SETREP, SER);
    ASSERT_EQ(setrep.size(), 1u);
    EXPECT_EQ(setrep[0].DATESTRING, "Date:");

    // Looked up by number, since a record added back need not return to its old place in file
    // order.
    auto totals = totals_by_number();
    ASSERT_EQ(totals.size(), 22u);
    EXPECT_EQ(totals[1].RETAIL, 12.5);
    EXPECT_EQ(totals[1].TOTALITEMS, 3);
    EXPECT_EQ(totals[5], defaults_total(5));
    EXPECT_EQ(totals[22], defaults_total(22));

    // Method 1 was missing: it comes back; the renamed method 2 stays as the user left it.
    auto shipping = read_all(SHIPPING, SHI);
    // Counted on the list, as the map below would hide a repeated number. Matching by name instead
    // of number would add Customer again beside Courier.
    ASSERT_EQ(shipping.size(), 10u);
    std::map<int, std::string> by_no;
    for (const auto& m : shipping) by_no[m.RECORDNO] = m.SHIPPINGMETHOD;
    EXPECT_EQ(by_no[1], "Airmail");
    EXPECT_EQ(by_no[2], "Courier");

    EXPECT_FALSE(std::filesystem::exists(dir / "TempFile.tps"));
    EXPECT_TRUE(read_all(TEMPFILE, TEM).empty());
}

TEST_F(OpenProgram, WithoutDataFolderCreatesIt) {
    Run r = run("open");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_all(SETUP, SET).size(), 1u);
}

}  // namespace
}  // namespace programs_test

namespace programs_test {
namespace {

// A restore killed inside its swap left the setup file aside and its archived one staged: `open`
// finishes the swap before it looks for missing files, rather than making a fresh setup.
TEST_F(OpenProgram, FinishesARestoreLeftHalfSwappedBeforeCreatingAnything) {
    ASSERT_EQ(run("open").code, 0);
    auto setup = read_all(SETUP, SET);
    ASSERT_EQ(setup.size(), 1u);
    setup[0].COMPANYNAME = "Restored Company";
    std::filesystem::create_directories(dir / "staged");
    // Points the shared SETUP at another path, so add_all writes the staged copy there and leaves
    // data/SetUp.Tps alone.
    SETUP.set_name("staged/SetUp.Tps");
    add_all(SETUP, SET, setup);
    // Without this the read_all after the run would still look in the staged folder.
    SETUP.set_name(SETUP_DECL.path);
    std::filesystem::create_directories(dir / "data/Restore.new");
    std::filesystem::create_directories(dir / "data/Restore.old");
    std::filesystem::rename(dir / "staged/SetUp.Tps", dir / "data/Restore.new/SetUp.Tps");
    std::filesystem::rename(dir / "data/SetUp.Tps", dir / "data/Restore.old/SetUp.Tps");
    std::ofstream(dir / "data/Restore.pending") << "swap\nSetUp.Tps\nend\n";

    Run r = run("open");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("A restore of the data files did not finish. It has now been finished."), std::string::npos)
        << r.out;
    setup = read_all(SETUP, SET);
    ASSERT_EQ(setup.size(), 1u);
    // The company name is empty both in a fresh setup and in the one set aside, so this value must
    // come from the staged file.
    EXPECT_EQ(setup[0].COMPANYNAME, "Restored Company");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Restore.pending"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Restore.new"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Restore.old"));
}

}  // namespace
}  // namespace programs_test
