#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/abc/ini/ini.h"
#include "platform/rt/print/printer.h"
#include "tables/devices/devices.h"

namespace fs = std::filesystem;

namespace {

class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ini_.Init((dir_ / "settings.ini").string());
        tables::devices::set_settings(&ini_);
    }
    void TearDown() override {
        tables::devices::set_settings(nullptr);
        fs::remove_all(dir_);
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string at(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
    abc::INIClass ini_;
};

TEST_F(Devices, FileIsCreatedThenAppendedTo) {
    const std::string file = at("drawer.txt");
    EXPECT_EQ(SendToDevice("first", file, 0, 0, 1), Device::Ok);
    EXPECT_EQ(read(file), "first\r\n");
    EXPECT_EQ(SendToDevice("second   ", file, 0, 0, 0), Device::Ok);  // trailing blanks are not sent
    EXPECT_EQ(SendToDevice("\f", file, 0, 1, 1), Device::Ok);          // a form feed takes no line end
    EXPECT_EQ(SendToDevice("third", file, 0, 1, 0), Device::Ok);       // flag 1 adds the line end too
    EXPECT_EQ(read(file), "first\r\nsecond\fthird\r\n");
}

TEST_F(Devices, CashDrawerCodeGoesToTheMappedPort) {
    // Mapped to a file, the port is appended to rather than overwritten.
    ini_.Update("Ports", "LPT1", at("lpt1.out"));
    std::ofstream(at("lpt1.out"), std::ios::binary) << "earlier|";
    std::string message = "stale";
    EXPECT_EQ(tables::devices::open_cash_drawer("27", "112", "48 ", "LPT1 ", message), Device::Ok);
    EXPECT_EQ(message, "");
    EXPECT_EQ(tables::devices::open_cash_drawer("", "", "", "LPT1", message), Device::Ok);
    EXPECT_EQ(read(at("lpt1.out")), "earlier|<27,112,48>\r\n<,,>\r\n");
}

TEST_F(Devices, PrinterPortNamesTheCurrentPrintersPort) {
    ini_.Update("Ports", "LPT2", at("lpt2.out"));
    ini_.Update("Ports", "PrinterPort", "LPT2:");
    EXPECT_EQ(SendToDevice("A", "ignored.txt", 1, 0, 0), Device::Ok) << tables::devices::last_error();
    ini_.Update("Ports", "\\\\shop\\receipts", at("shared.out"));
    rt::print::PRINTER().device = "Receipts";
    ini_.Update("Ports", "PrinterPort Receipts", "\\\\shop\\receipts");  // a network path is kept whole
    EXPECT_EQ(SendToDevice("B", "", 1, 0, 0), Device::Ok);
    rt::print::PRINTER().device.clear();
    EXPECT_EQ(read(at("lpt2.out")), "A");
    EXPECT_EQ(read(at("shared.out")), "B");
    EXPECT_FALSE(fs::exists("ignored.txt"));
}

TEST_F(Devices, PortMap) {
    ini_.Update("Ports", "COM2", "/dev/ttyUSB0");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},  {"com4", "/dev/ttyS3"},           {"COM2", "/dev/ttyUSB0"},
        {"LPT1", "/dev/lp0"},    {"LPT3:", "/dev/lp2"},            {"\\\\server\\printer", ""},
        {"COMMAND", "COMMAND"},  {".\\data\\drawer.txt", "./data/drawer.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(tables::devices::device_path(c.name), c.path) << c.name;
}

TEST_F(Devices, FailuresAreReportedWithTheirCode) {
    // A folder that does not exist: nothing can be created.
    EXPECT_EQ(SendToDevice("x", at("missing/drawer.txt"), 0, 0, 1), Device::OpenFailed);
    EXPECT_NE(tables::devices::last_error().find("No such file"), std::string::npos);
    // A port whose device is missing is never created as a file.
    ini_.Update("Ports", "COM3", "/dev/qvx-missing-port");
    EXPECT_EQ(SendToDevice("x", "COM3", 0, 0, 1), Device::OpenFailed);
    EXPECT_FALSE(fs::exists("/dev/qvx-missing-port"));
    // A network printer nobody mapped.
    EXPECT_EQ(SendToDevice("x", "\\\\server\\drawer", 0, 0, 1), Device::OpenFailed);
    // A read-only file cannot be opened for writing (root ignores modes, so only check as a user).
    std::ofstream(at("locked.txt")) << "keep";
    fs::permissions(at("locked.txt"), fs::perms::owner_read);
    if (::geteuid() != 0) {
        EXPECT_EQ(SendToDevice("x", at("locked.txt"), 0, 0, 1), Device::OpenFailed);
    }
    // A device that refuses the bytes.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(SendToDevice("x", "/dev/full", 0, 0, 1), Device::ShortWrite);
    }
    // A file target whose end cannot be reached (a pipe with a reader).
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(SendToDevice("x", at("pipe"), 0, 0, 1), Device::SeekFailed);
    ::close(reader);

    EXPECT_EQ(tables::devices::result_message(Device::OpenFailed, "COM1"), "Error OpeningCOM1");
    EXPECT_EQ(tables::devices::result_message(Device::ShortWrite, "COM1"), "Error Writing to COM1");
    EXPECT_EQ(tables::devices::result_message(Device::CloseFailed, "COM1"), "Error Closing COM1");
    EXPECT_EQ(tables::devices::result_message(Device::SeekFailed, "COM1"), "Error Writing to COM1");
    std::string message;
    EXPECT_EQ(tables::devices::open_cash_drawer("1", "2", "3", "COM3", message), Device::OpenFailed);
    EXPECT_EQ(message, "Error OpeningCOM3");
}

}  // namespace
