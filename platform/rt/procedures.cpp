#include "platform/rt/procedures.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>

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
}  // namespace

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

}  // namespace rt
