#include "platform/rt/procedures.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/rt/thread.h"

namespace rt {
namespace {
// A name as the registry compares it: letters in either case are the same name.
std::string folded(const std::string& name) {
    std::string k(name);
    for (auto& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
    return k;
}
struct Registry {
    std::mutex m;
    std::deque<ProcedureInfo> list;  // deque: pointers handed out stay valid
    // Each name's entry: every library registers its procedures as it loads, several hundred
    // before the program's main runs, so a name is not sought through the list.
    std::unordered_map<std::string, ProcedureInfo*> by_name;
    Registry() { by_name.reserve(512); }  // the program's few hundred without a rehash
};
Registry& reg() {
    static Registry r;
    return r;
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
    auto [at, fresh] = reg().by_name.try_emplace(folded(info.name), nullptr);
    if (!fresh) {
        *at->second = std::move(info);
        return true;
    }
    at->second = &reg().list.emplace_back(std::move(info));
    return true;
}

const ProcedureInfo* find_procedure(const std::string& name) {
    const std::string key = folded(name);
    std::lock_guard lk(reg().m);
    auto at = reg().by_name.find(key);
    return at == reg().by_name.end() ? nullptr : at->second;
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
