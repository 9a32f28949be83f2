#include "platform/rt/procedures.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/rt/thread.h"

namespace rt {
namespace {
struct Registry {
    std::mutex m;
    std::deque<ProcedureInfo> list;  // deque: pointers handed out stay valid
};
Registry& reg() {
    static Registry r;
    return r;
}
bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}
thread_local std::vector<std::string> arguments;
std::mutex gate_m;
ProcedureGate gate;
}  // namespace

void set_procedure_gate(ProcedureGate g) {
    std::lock_guard lk(gate_m);
    gate = std::move(g);
}

bool may_run(const ProcedureInfo& p) {
    ProcedureGate g;
    {
        std::lock_guard lk(gate_m);
        g = gate;
    }
    return !g || g(p);
}

bool register_procedure(ProcedureInfo info) {
    std::lock_guard lk(reg().m);
    for (auto& p : reg().list)
        if (same_name(p.name, info.name)) {
            p = std::move(info);
            return true;
        }
    reg().list.push_back(std::move(info));
    return true;
}

const ProcedureInfo* find_procedure(const std::string& name) {
    std::lock_guard lk(reg().m);
    for (auto& p : reg().list)
        if (same_name(p.name, name)) return &p;
    return nullptr;
}

std::vector<ProcedureInfo> procedures() {
    std::lock_guard lk(reg().m);
    return {reg().list.begin(), reg().list.end()};
}

bool call_procedure(const std::string& name, std::vector<std::string> args) {
    const ProcedureInfo* p = find_procedure(name);
    if (!p) return false;
    if (!may_run(*p)) return true;
    auto saved = std::exchange(arguments, std::move(args));
    p->run();
    arguments = std::move(saved);
    return true;
}

int start_procedure(const std::string& name, std::vector<std::string> args) {
    const ProcedureInfo* p = find_procedure(name);
    if (!p) return 0;
    return START([info = *p, args = std::move(args)] {
        if (!may_run(info)) return;
        arguments = args;
        info.run();
    }, 25000);
}

const std::vector<std::string>& call_arguments() { return arguments; }

std::string call_argument(size_t index) { return index < arguments.size() ? arguments[index] : std::string(); }

}  // namespace rt
