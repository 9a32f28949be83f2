#pragma once
// Text drivers: BASIC (comma-delimited, quoted text with doubled quotes), ASCII (one record a
// line, text fields at their widths) and DOS (fixed-size records of raw bytes). No keys; read
// in file order; a position is the record's byte offset + 1. Internal to the storage engine.
#include <cstdio>

#include "platform/rt/file/internal.h"

namespace rt::file::detail {

class TextFile final : public File::Impl {
public:
    explicit TextFile(File& f) : File::Impl(f) {}
    ~TextFile() override;

    void do_open(int mode) override;
    void do_create() override;
    void do_close() override;
    void get_key(int) override { unsupported(); }
    void get_pos(Position pos) override;
    void set_file() override;
    void set_key(int, bool) override { unsupported(); }
    void reset_key(int, Position) override { unsupported(); }
    void reset_file(Position pos) override;
    void next(bool forward) override;
    Position position() const override { return last_pos_; }
    int64_t records() override;
    int64_t records_key(int) override {
        unsupported();
        return 0;
    }
    void add() override;
    void put() override { unsupported(); }
    void del() override { unsupported(); }
    void empty() override;
    void stream() override { streaming_ = true; }
    void flush() override;
    void pack() override {}
    void build(int) override {}

    // The record as one line/chunk of this driver, and back.
    std::string format() const;
    // Reads one record at the stream's position; false at the end.
    // `misfit`, when given, names the first number a field cannot hold.
    bool parse(std::FILE* in, void* record, std::string* misfit = nullptr) const;
    long line_at(long offset) const;  // the line (from 1) a byte offset lies on

private:
    void unsupported() const;
    bool write_header(std::FILE* out) const;
    long data_start() const;
    size_t dos_size() const;

    std::string path_;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    long pos_ = -1;  // offset of the next record to read; -1 before SET
    Position last_pos_ = 0;
    bool streaming_ = false;
};

}  // namespace rt::file::detail
