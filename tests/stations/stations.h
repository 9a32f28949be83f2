#pragma once
// Two stations walking one data folder at once: two processes (forked from the test's, each named
// a station of its own and so a tag user of its own), each a clerk of its own with its own model,
// stepping through the same folder. Every `quiet_every`
// steps both stop at a barrier (a pipe each way to the coordinator): while both wait, the
// coordinator checks the whole folder against itself and against the model joined from what
// both clerks did, then lets them go on.
//
// A save refused because the other station changed or took the record since is a legal outcome:
// the step is counted as refused and the clerk's model stays as it was, which the next check
// holds the folder to. A violation, or a station that ends without its report, prints both
// stations' steps interleaved by the time each was made.
//
// The clerk at each station is any walk's engine (see station()); run() without one walks the
// postings' walk (tests/invariants/walk.h), its steps (steps()) without the operations that want
// the folder to themselves (the closeout, the back-order run over every customer) or that move a
// figure of the other clerk's own records behind it (the kit's component rows, which move the
// components of every kit on hand).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/tags/tag_user.h"
#include "postings/coverage.h"
#include "tests/invariants/walk.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/button_coverage.h"
#include "tests/support/posting_coverage.h"

namespace stations {

// Whether a kind of step may run at a station beside another.
inline bool shared_kind(walk::Kind k) {
    return k != walk::Kind::Closeout && k != walk::Kind::BackOrders && k != walk::Kind::KitComponent;
}

// The steps of one station: the walk's steps of its own seed, the kinds a station may not make
// beside another left out.
inline std::vector<walk::Step> steps(uint64_t seed, size_t n) {
    std::vector<walk::Step> out;
    for (size_t drawn = n + n / 4 + 16; out.size() < n; drawn *= 2) {
        out.clear();
        for (const walk::Step& s : walk::steps(seed, drawn))
            if (shared_kind(s.kind) && out.size() < n) out.push_back(s);
    }
    return out;
}

// --- the model over a pipe -------------------------------------------------------------------

inline std::string serialize(const invariants::Expected& m) {
    std::ostringstream s;
    s.precision(17);
    for (const auto& [k, v] : m.customer_balance) s << "cb\t" << k << '\t' << v << '\n';
    for (const auto& [k, v] : m.vendor_balance) s << "vb\t" << k << '\t' << v << '\n';
    for (const auto& [k, v] : m.on_hand) s << "oh\t" << k << '\t' << v << '\n';
    for (const auto& [k, v] : m.on_order) s << "oo\t" << k << '\t' << v << '\n';
    for (const auto& [k, v] : m.serial_sold) s << "ss\t" << k.first << '\t' << k.second << '\t' << int(v) << '\n';
    for (const auto& [k, v] : m.received) s << "rc\t" << k << '\t' << v << '\n';
    for (const auto& [k, v] : m.paid_out) s << "po\t" << k << '\t' << v << '\n';
    return s.str();
}
inline invariants::Expected deserialize(const std::string& text) {
    invariants::Expected m;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream l(line);
        for (std::string x; std::getline(l, x, '\t');) f.push_back(x);
        if (f.size() < 3) continue;
        const std::string& what = f[0];
        if (what == "ss" && f.size() == 4) m.serial_sold[{f[1], f[2]}] = f[3] == "1";
        else if (what == "cb") m.customer_balance[f[1]] = std::stoll(f[2]);
        else if (what == "vb") m.vendor_balance[f[1]] = std::stoll(f[2]);
        else if (what == "oh") m.on_hand[f[1]] = std::stod(f[2]);
        else if (what == "oo") m.on_order[f[1]] = std::stod(f[2]);
        else if (what == "rc") m.received[f[1]] = std::stoll(f[2]);
        else if (what == "po") m.paid_out[f[1]] = std::stoll(f[2]);
    }
    return m;
}

// What both clerks did, from where both began: each figure the start's plus each clerk's change
// of it (a figure one clerk made up, as an item it imported, is that clerk's); a serial number
// is sold when either clerk moved it from where it began.
inline invariants::Expected join(const invariants::Expected& start, const std::vector<invariants::Expected>& clerks) {
    invariants::Expected out = start;
    // The check book's balance starts again at every initial balance, whichever station entered
    // it: no sum of the clerks' changes. At two stations the folder's own check holds the
    // balance and the expenses to the entries.
    out.check_book_balance.reset();
    out.expenses_paid.reset();
    auto sum = [](auto& to, const auto& from, const auto& base) {
        for (const auto& [k, v] : from) {
            const auto b = base.find(k);
            to[k] += v - (b == base.end() ? decltype(v)(0) : b->second);
        }
    };
    for (const auto& c : clerks) {
        sum(out.customer_balance, c.customer_balance, start.customer_balance);
        sum(out.vendor_balance, c.vendor_balance, start.vendor_balance);
        sum(out.on_hand, c.on_hand, start.on_hand);
        sum(out.on_order, c.on_order, start.on_order);
        sum(out.received, c.received, start.received);
        sum(out.paid_out, c.paid_out, start.paid_out);
        for (const auto& [k, v] : c.serial_sold) {
            const auto b = start.serial_sold.find(k);
            if (b == start.serial_sold.end() || b->second != v) out.serial_sold[k] = v;
        }
    }
    return out;
}

// --- the stations' logs ----------------------------------------------------------------------

inline double now_seconds() {  // one clock for both processes
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Logged {
    double at = 0, end = 0;
    int station = 0;
    size_t index = 0;
    std::string step, outcome;
    std::vector<std::string> actions;  // what the clerk did in the step, where its engine says
};
inline constexpr char kActionSeparator = '\x1f';
inline std::vector<Logged> read_log(const std::filesystem::path& file, int station) {
    std::vector<Logged> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        Logged e;
        e.station = station;
        std::string at, index;
        if (!std::getline(l, at, '\t') || !std::getline(l, index, '\t') || !std::getline(l, e.step, '\t')) continue;
        std::string end, actions;
        std::getline(l, e.outcome, '\t');
        std::getline(l, end, '\t');
        std::getline(l, actions);
        e.at = std::stod(at);
        e.end = end.empty() ? e.at : std::stod(end);
        e.index = std::stoul(index);
        std::istringstream a(actions);
        for (std::string x; std::getline(a, x, kActionSeparator);)
            if (!x.empty()) e.actions.push_back(x);
        out.push_back(e);
    }
    return out;
}
inline std::vector<Logged> in_time_order(const std::vector<std::filesystem::path>& logs) {
    std::vector<Logged> all;
    for (size_t k = 0; k < logs.size(); ++k) {
        auto part = read_log(logs[k], int(k) + 1);
        all.insert(all.end(), part.begin(), part.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const Logged& a, const Logged& b) { return a.at < b.at; });
    return all;
}
// The refused steps no step of the other station overlapped in time.
inline std::vector<std::string> unexplained_refusals(const std::vector<Logged>& made) {
    std::vector<std::string> out;
    for (const Logged& e : made) {
        if (e.outcome.empty()) continue;
        bool other = false;
        for (const Logged& o : made) other = other || (o.station != e.station && o.at < e.end && o.end > e.at);
        if (!other)
            out.push_back("station " + std::to_string(e.station) + ": step " + std::to_string(e.index + 1) + " (" +
                          e.step + ") was " + e.outcome + ", while the other station made no step");
    }
    return out;
}
// Both stations' steps as they were made, the last `last` of them.
inline std::string interleaved(const std::vector<std::filesystem::path>& logs, double began, size_t last = 400) {
    const std::vector<Logged> all = in_time_order(logs);
    std::ostringstream s;
    const size_t from = all.size() > last ? all.size() - last : 0;
    if (from) s << "  (" << from << " earlier steps left out)\n";
    char at[32];
    for (size_t i = from; i < all.size(); ++i) {
        std::snprintf(at, sizeof at, "%9.3f", all[i].at - began);
        s << "  " << at << " s  station " << all[i].station << "  " << (all[i].index + 1) << ". " << all[i].step
          << (all[i].outcome.empty() ? "" : "  -- " + all[i].outcome) << "\n";
        for (const auto& a : all[i].actions) s << "                 " << (all[i].station == 1 ? "" : "    ") << a << "\n";
    }
    return s.str();
}

// --- the pipes -------------------------------------------------------------------------------

inline bool write_all(int fd, const std::string& s) {
    for (size_t done = 0; done < s.size();) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
inline bool read_exactly(int fd, std::string& out, size_t n) {
    out.resize(n);
    for (size_t done = 0; done < n;) {
        const ssize_t got = ::read(fd, out.data() + done, n - done);
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}
// A report: its length on a line of its own, then the text.
inline bool send(int fd, const std::string& text) { return write_all(fd, std::to_string(text.size()) + "\n" + text); }
inline bool receive(int fd, std::string& text) {
    std::string len;
    for (char c = 0; c != '\n';) {
        if (::read(fd, &c, 1) != 1) return false;
        if (c != '\n') len += c;
    }
    return read_exactly(fd, text, std::stoul(len));
}

// --- the run ---------------------------------------------------------------------------------

template <class Step = walk::Step>
struct Options {
    size_t quiet_every = 25;   // steps between the checks at the barrier
    size_t integrity_every = 8;  // checks between integrity checks of every file (and the last)
    // A clerk's pause after each step. Without it a station waiting on the other's transaction
    // (SQLite's busy wait, which sleeps longer on every retry) mostly waits until the other
    // station reaches the barrier, and the stations' transactions seldom take turns.
    std::chrono::microseconds pause{2000};
    // Whether the other station's work may make the step refused (empty: any step may be). A
    // refused step it does not allow is a violation.
    std::function<bool(const Step&)> may_refuse;
    // A refused step is legal only while the other station was making a step of its own (a
    // clerk who works from what the windows show now, and knows nothing stale).
    bool refusal_needs_other = false;
    // Runs at a station after each step it made (a test's stand-in for a faulty posting).
    std::function<void(const Step&)> after;
};

struct Outcome {
    bool ok = true;
    size_t made[2] = {0, 0}, refused[2] = {0, 0};
    size_t checks = 0;
    size_t turns = 0;  // steps, in the order made, that followed a step of the other station
    std::vector<std::string> violations;
    std::string steps;  // both stations' steps interleaved, when not ok
    // What the postings counted in both stations.
    posting_coverage::Table coverage;
    std::map<std::string, size_t> refusals;  // by the clerk's reason, over both stations
};

namespace detail {

// A station's process is a desk of its own: forked from one process on one host, both would be
// one tag user and share (and clear) each other's tag lists, as two stations never do.
inline void become_station(int k) { ST::SETTAGSTATION("STATION" + std::to_string(k + 1)); }

// A station's life in its own process: steps, a log line each, the model and the refusals over
// the pipe at every quiet point, then the coverage at the end.
// A clerk is made by `make` in the station's process, on the thread that walks: it has `apply(step)`
// (false when the step could not be made: `failure` says why) and `model`; the steps' kinds are
// named by `name(kind)` and the steps by `describe(step)` of their namespace.
template <class Clerk, class Step>
int station(const std::function<std::unique_ptr<Clerk>()>& make, const std::vector<Step>& steps,
            const Options<Step>& options, const std::filesystem::path& log, int to_coordinator, int from_coordinator) {
    const size_t quiet_every = options.quiet_every;
    int rc = 0;
    std::thread t([&] {
        const std::unique_ptr<Clerk> clerk = make();
        Clerk& w = *clerk;
        std::ofstream out(log, std::ios::trunc);
        std::map<std::string, size_t> refused;
        std::vector<std::string> wrong;
        for (size_t i = 0; i < steps.size(); ++i) {
            const double at = now_seconds();
            size_t acted = 0;
            if constexpr (requires { w.lines.size(); }) acted = w.lines.size();
            const bool made = w.apply(steps[i]);
            const double end = now_seconds();
            std::string failure = w.failure;  // one line of the log and of the report
            for (char& c : failure)
                if (c == '\t' || c == '\n') c = ' ';
            if (!made) ++refused[std::string(name(steps[i].kind)) + ": " + failure];
            if (!made && options.may_refuse && !options.may_refuse(steps[i]))
                wrong.push_back("step " + std::to_string(i + 1) + " (" + describe(steps[i]) +
                                ") was refused, which nothing the other station does explains: " + failure);
            if (made && options.after) options.after(steps[i]);
            char stamp[32], ended[32];
            std::snprintf(stamp, sizeof stamp, "%.6f", at);
            std::snprintf(ended, sizeof ended, "%.6f", end);
            std::string actions;
            if constexpr (requires { w.lines.size(); })
                for (size_t a = acted; a < w.lines.size(); ++a) actions += w.lines[a] + kActionSeparator;
            for (char& c : actions)
                if (c == '\t' || c == '\n') c = ' ';
            out << stamp << '\t' << i << '\t' << describe(steps[i]) << '\t' << (made ? "" : "refused: " + failure)
                << '\t' << ended << '\t' << actions << '\n';
            out.flush();
            if (options.pause.count() > 0) std::this_thread::sleep_for(options.pause);
            if ((i + 1) % quiet_every != 0 && i + 1 != steps.size()) continue;
            std::ostringstream report;
            report << (i + 1) << '\n';
            for (const auto& [why, n] : refused) report << n << '\t' << why << '\n';
            for (const auto& v : wrong) report << "!\t" << v << '\n';
            wrong.clear();
            report << "--\n" << serialize(w.model);
            if (!send(to_coordinator, report.str())) { rc = 2; return; }
            char go = 0;
            if (::read(from_coordinator, &go, 1) != 1 || go != 'g') { rc = 3; return; }
        }
        posting_coverage::Table reached;
        posting_coverage::add(reached, postings::coverage::counts());
        button_coverage::add(reached, button_coverage::counts());
        std::ostringstream table;
        for (const auto& [name, c] : reached)
            table << name << '\t' << c.calls << '\t' << c.written << '\t' << c.not_written << '\n';
        if (!send(to_coordinator, table.str())) rc = 4;
    });
    t.join();
    return rc;
}

struct Report {
    size_t made = 0;
    std::vector<std::string> wrong;  // steps refused that should not have been
    std::map<std::string, size_t> refused;
    invariants::Expected model;
};
inline Report parse_report(const std::string& text) {
    Report r;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    r.made = std::stoul(line);
    while (std::getline(in, line) && line != "--") {
        const auto tab = line.find('\t');
        if (line.substr(0, tab) == "!") {
            r.wrong.push_back(line.substr(tab + 1));
            continue;
        }
        r.refused[line.substr(tab + 1)] = std::stoul(line.substr(0, tab));
    }
    std::stringstream rest;
    rest << in.rdbuf();
    r.model = deserialize(rest.str());
    return r;
}

}  // namespace detail

// Walks `steps[0]` and `steps[1]` at two stations over `data` (the firm's fresh folder, no file
// of it open in this process), each station's clerk made by `make` (see station()). `logs` is
// where each station writes its steps.
template <class Clerk, class Step>
Outcome run(const std::filesystem::path& data, const std::vector<Step> (&steps)[2],
            const std::function<std::unique_ptr<Clerk>()>& make, const std::filesystem::path& logs,
            const Options<Step>& options) {
    Outcome out;
    std::filesystem::create_directories(logs);
    const std::vector<std::filesystem::path> log = {logs / "station1.log", logs / "station2.log"};
    const double began = now_seconds();
    int up[2][2], down[2][2];
    pid_t pid[2] = {-1, -1};
    std::fflush(nullptr);  // nothing buffered is written twice
    // A station that ended closes its pipe: writing to it is an error here, not the end of us.
    struct sigaction ignore{}, kept{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &kept);
    for (int k = 0; k < 2; ++k) {
        if (::pipe(up[k]) != 0 || ::pipe(down[k]) != 0) {
            out.ok = false;
            out.violations.push_back(std::string("no pipe for a station: ") + std::strerror(errno));
            ::sigaction(SIGPIPE, &kept, nullptr);
            return out;
        }
        pid[k] = ::fork();
        if (pid[k] == 0) {
            ::close(up[k][0]);
            ::close(down[k][1]);
            if (k == 1) ::close(up[0][0]), ::close(down[0][1]);
            detail::become_station(k);
            postings::coverage::reset();
            button_coverage::reset();
            const int rc = detail::station(make, steps[k], options, log[size_t(k)], up[k][1], down[k][0]);
            ::_exit(rc);
        }
        ::close(up[k][1]);
        ::close(down[k][0]);
    }
    auto stop = [&](char why) {
        for (int k = 0; k < 2; ++k) {
            (void)::write(down[k][1], &why, 1);
            ::close(down[k][1]);
            down[k][1] = -1;
        }
    };
    std::thread coordinator([&] {
        const invariants::Expected start = make()->model;
        invariants::Cache cache;
        const size_t longest = std::max<size_t>(1, std::max(steps[0].size(), steps[1].size()));
        const size_t rounds = 1 + (longest - 1) / options.quiet_every;
        for (size_t round = 0; round < rounds && out.ok; ++round) {
            std::vector<invariants::Expected> models;
            for (int k = 0; k < 2; ++k) {
                std::string text;
                if (!receive(up[k][0], text)) {
                    out.ok = false;
                    out.violations.push_back("station " + std::to_string(k + 1) + " ended without its report");
                    break;
                }
                detail::Report r = detail::parse_report(text);
                out.made[k] = r.made;
                size_t refused = 0;
                for (const auto& [why, n] : r.refused) refused += n;
                out.refused[k] = refused;
                if (round + 1 == rounds)
                    for (const auto& [why, n] : r.refused) out.refusals[why] += n;
                for (const auto& v : r.wrong) out.violations.push_back("station " + std::to_string(k + 1) + ": " + v);
                models.push_back(std::move(r.model));
            }
            if (!out.ok) break;
            if (options.refusal_needs_other)
                for (auto& v : unexplained_refusals(in_time_order(log))) out.violations.push_back(std::move(v));
            if (!out.violations.empty()) {
                out.ok = false;
                break;
            }
            checking::Options check;
            check.integrity = (round + 1) % options.integrity_every == 0 || round + 1 == rounds;
            auto found = invariants::check_folder(data, join(start, models), check, &cache);
            ++out.checks;
            if (!found.empty()) {
                out.ok = false;
                out.violations = std::move(found);
                break;
            }
            for (int k = 0; k < 2; ++k) (void)::write(down[k][1], "g", 1);
        }
        cache.close();
    });
    coordinator.join();
    if (!out.ok) {
        stop('q');
    } else {
        for (int k = 0; k < 2; ++k) {
            std::string table;
            if (receive(up[k][0], table)) {
                std::istringstream in(table);
                std::vector<postings::coverage::Count> counts;
                for (std::string line; std::getline(in, line);) {
                    std::istringstream l(line);
                    postings::coverage::Count c;
                    if (std::getline(l, c.function, '\t') && l >> c.calls >> c.written >> c.not_written)
                        counts.push_back(c);
                }
                posting_coverage::add(out.coverage, counts);
            }
        }
        stop('q');
    }
    for (int k = 0; k < 2; ++k) {
        int status = 0;
        ::waitpid(pid[k], &status, 0);
        ::close(up[k][0]);
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean && out.ok) {
            out.ok = false;
            out.violations.push_back("station " + std::to_string(k + 1) + " ended with " +
                                     (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                          : "code " + std::to_string(WEXITSTATUS(status))));
        }
    }
    ::sigaction(SIGPIPE, &kept, nullptr);
    const std::vector<Logged> made = in_time_order(log);
    for (size_t i = 1; i < made.size(); ++i) out.turns += made[i].station != made[i - 1].station;
    if (!out.ok) out.steps = interleaved(log, began);
    return out;
}

// The steps of the postings' walk the other station can make refused: a serial number it sold
// since, an imported stock number it took first, a memo's number it sold again.
inline bool may_refuse(const walk::Step& s) {
    return s.kind == walk::Kind::SerialInvoice || s.kind == walk::Kind::Import || s.kind == walk::Kind::VoidMemo;
}

// The postings' walk at both stations (refusals held to may_refuse unless the options say).
inline Outcome run(const std::filesystem::path& data, const std::vector<walk::Step> (&steps)[2],
                   const std::filesystem::path& logs, Options<walk::Step> options = {}) {
    if (!options.may_refuse) options.may_refuse = may_refuse;
    const std::function<std::unique_ptr<walk::Walk>()> make = [data] { return std::make_unique<walk::Walk>(data); };
    return run(data, steps, make, logs, options);
}

inline std::string report(const Outcome& o) {
    std::ostringstream s;
    s << "station 1: " << o.made[0] << " steps (" << o.refused[0] << " refused), station 2: " << o.made[1] << " steps ("
      << o.refused[1] << " refused), " << o.checks << " checks, " << o.turns << " turns between the stations\n";
    if (!o.ok) s << invariants::describe(o.violations) << "both stations' steps, as they were made:\n" << o.steps;
    return s.str();
}

}  // namespace stations
