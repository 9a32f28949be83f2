#pragma once
// A test fixture that works in a folder of its own (data files land in <test>/data) with a key
// file of its own, and closes this thread's files afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/dictionary/credentials.h"
#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"

using rt::ERRORCODE;
using rt::file::FieldDecl;
using rt::file::FieldType;
using rt::file::File;
using rt::file::FileDecl;
using rt::file::Key;

// Every byte of a file as it lies on disk.
inline std::string disk_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = std::filesystem::current_path();
        dir_ = home_ / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        data::credentials::set_key_file((dir_ / "config" / "credentials.key").string());
        data::credentials::set_reporter([this](const std::string& m) { reports_.push_back(m); });
        // no install(): a thread's first use of its files puts the codec in place
    }
    void TearDown() override {
        for (const auto& e : data::all_files())
            if (e.file().is_open()) rt::file::CLOSE(e.file());
        data::credentials::set_reporter(nullptr);
        std::filesystem::current_path(home_);
    }

    std::filesystem::path home_, dir_;
    std::vector<std::string> reports_;
};

// Sets a field of a record buffer from text or a number, whatever its type.
inline void set_field(const rt::file::FileDecl& d, void* record, std::string_view name, const std::string& text) {
    const rt::file::FieldDecl* f = data::find_field(d, name);
    ASSERT_NE(f, nullptr) << name;
    void* at = f->address(record);
    switch (f->type) {
        case rt::file::FieldType::Byte: *static_cast<uint8_t*>(at) = static_cast<uint8_t>(std::stoi(text)); break;
        case rt::file::FieldType::Short: *static_cast<int16_t*>(at) = static_cast<int16_t>(std::stoi(text)); break;
        case rt::file::FieldType::Long: *static_cast<int32_t*>(at) = std::stoi(text); break;
        case rt::file::FieldType::Real: *static_cast<double*>(at) = std::stod(text); break;
        case rt::file::FieldType::String:
        case rt::file::FieldType::CString: *static_cast<std::string*>(at) = text; break;
    }
}
