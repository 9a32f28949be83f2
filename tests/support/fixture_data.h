#pragma once
// Fixture data folders written as text: a "[LABEL]" line starts a record of that data file, and
// each "Field = value" line below it sets a field (a date as @YYYY-MM-DD). A record whose
// primary key is on file already is changed (the setup records); the others are added.
// Blank lines and lines starting with "#" are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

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

// Loads a fixture file into the data folder of the current directory.
inline void load(const std::filesystem::path& path) {
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no fixture " << path;
    std::string label;
    Fields fields;
    auto flush = [&] {
        if (!label.empty()) store(label, fields);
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
}

}  // namespace reports_fixture
