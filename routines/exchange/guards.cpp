/*
 * Decides whether a backup or export may be written to a given path. output_target_problem
 * compares the resolved path with the data folder, the key files and the data file names, and
 * returns the first objection as text. may_write_output shows that text, or asks before an
 * existing file is replaced.
 */
#include "routines/exchange/guards.h"

#include <filesystem>
#include <system_error>

#include "data/dictionary/credentials.h"
#include "platform/access/access.h"
#include "platform/mail/settings.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "routines/exchange/archive.h"

namespace exchange {

namespace {

namespace stdfs = std::filesystem;

// The path with its links and "." and ".." resolved as far as it exists.
stdfs::path resolved(const stdfs::path& p) {
    std::error_code ec;
    stdfs::path abs = stdfs::absolute(p, ec);
    if (ec) return p;
    stdfs::path out = stdfs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : out;
}

// Whether `inner` is `folder` or lies below it, comparing names without regard to case as the
// data files are found.
bool within(const stdfs::path& inner, const stdfs::path& folder) {
    auto i = inner.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++i) {
        if (f->empty()) continue;  // a trailing separator
        // Compares whole path parts, so "database" does not count as lying in "data".
        if (i == inner.end() || !rt::equal_nocase(i->string(), f->string())) return false;
    }
    return true;
}

}  // namespace

std::string output_target_problem(const std::string& path) {
    const std::string name = rt::trim(path);
    if (name.empty()) return "Name the file to write.";
    const stdfs::path target = resolved(stdfs::path(name));
    // A relative "data" resolves against the current directory.
    if (within(target, resolved("data")))
        return name + " lies in the data folder, which holds only the company's data files. Choose another folder.";
    for (const std::string& key : {data::credentials::key_file(), security::key_file(), mail::key_file()}) {
        std::error_code ec;
        // The second test catches a key file reached under another name, such as a hard link,
        // which comparing paths would miss.
        if (!key.empty() && (target == resolved(stdfs::path(key)) ||
                             (stdfs::exists(key, ec) && stdfs::equivalent(target, key, ec))))
            return name + " is a key file of this station, which nothing may replace. Choose another name.";
    }
    // Both names are tested because a link's own name and its target's can differ.
    if (archive::is_data_file_name(target.filename().string()) ||
        archive::is_data_file_name(stdfs::path(name).filename().string()))
        return target.filename().string() + " is the name of a data file. Choose another name.";
    return {};
}

bool may_write_output(const std::string& path, const std::string& caption) {
    if (const std::string why = output_target_problem(path); !why.empty()) {
        rt::MESSAGE(why, caption, rt::Icon::Exclamation);
        return false;
    }
    std::error_code ec;
    const stdfs::path target(rt::trim(path));
    // symlink_status does not follow a link, so a link whose target is gone still counts as
    // existing and is asked about.
    if (!stdfs::exists(stdfs::symlink_status(target, ec))) return true;
    return rt::MESSAGE(target.string() + " already exists.|Replace it?", caption, rt::Icon::Question,
                       rt::Button::Yes | rt::Button::No, rt::Button::No) == rt::Button::Yes;
}

}  // namespace exchange
