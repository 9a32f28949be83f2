#include "data/managers/managers.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "data/managers/relations.h"
#include "platform/rt/thread.h"

namespace data {

namespace {

const std::array<const rt::file::FileDecl*, kFileCount>& decls() {
    static const std::array<const rt::file::FileDecl*, kFileCount> d{
        &ACCOUNT_DECL,  &CATEGORY_DECL,       &CHCKBOOK_DECL,  &CREDIT_DECL,   &CRSCRIPTION_DECL, &CUSTOMER_DECL,
        &DESCRIPTION_DECL, &FINANCE_DECL,     &IMPEXP_DECL,    &INVOICE_DECL,  &MEMOS_DECL,       &MERGE_DECL,
        &PURDESCRIPTION_DECL, &PURORDER_DECL, &REFERER_DECL,   &SALESMAN_DECL, &SCATEGORY_DECL,   &SERIALNO_DECL,
        &SETREP_DECL,   &SETUP_DECL,          &SHIPPING_DECL,  &SPECIAL_DECL,  &STOCK_DECL,       &STSTREND_DECL,
        &TAGFILEPOS_DECL, &TAGFILE_DECL,      &TAGSET_DECL,    &TEMPFILE_DECL, &TOTALINV_DECL,    &VENDOR_DECL,
        &VENFIN_DECL,
    };
    return d;
}

int index_of(std::string_view label) {
    for (int i = 0; i < kFileCount; ++i)
        if (decls()[static_cast<size_t>(i)]->label == label) return i;
    return -1;
}

rt::file::File& thread_instance(int i) {
    const auto* decl = decls()[static_cast<size_t>(i)];
    for (const auto& e : all_files())
        if (e.decl == decl) return e.file();
    return *rt::file::instance(*decl);  // every declared file is in the table
}

std::mutex options_lock;
LayerOptions options;
std::atomic<abc::ErrorClass*> current_errors{nullptr};

LayerOptions current_options() {
    std::lock_guard lk(options_lock);
    return options;
}

// A file's manager: the settings of its first use.
class Access : public abc::FileManager {
public:
    explicit Access(const LayerOptions& o) : opts_(o) {}

protected:
    void FirstUse() override {
        Create = true;
        LockRecover = 10;
        if (opts_.exclusive || &decl() == &MERGE_DECL) OpenMode = rt::file::mode::ReadWrite | rt::file::mode::DenyAll;
        // A tag list is written and read in its key's order, a page at a time: a cache as large
        // as the other files' would only hold what was read once, growing with the list (the
        // tags of 60,000 customers, read by a run and kept by the clerk's last Tag All, held
        // 3.8 MB in each of two connections). 1 MB keeps the index's upper levels.
        if (&decl() == &TAGFILEPOS_DECL || &decl() == &TAGFILE_DECL) CacheKib = 1024;
        abc::FileManager::FirstUse();
    }

private:
    LayerOptions opts_;
};

struct Layer;

// A file's relation manager: its relations, registered the first time they are needed.
class Relate : public abc::RelationManager {
public:
    Relate(Layer& layer, int index) : layer_(layer), index_(index) {}

protected:
    void DeferedAddRelations() override;

private:
    Layer& layer_;
    int index_;
};

struct Layer {
    LayerOptions opts;
    std::array<std::unique_ptr<Access>, kFileCount> access_objects;
    std::array<std::unique_ptr<Relate>, kFileCount> relate_objects;
    std::array<abc::FileManager*, kFileCount> access{};
    std::array<abc::RelationManager*, kFileCount> relate{};
};

// The thread's layer: created at thread start or first use, gone after DataLayerKill.
thread_local Layer* layer = nullptr;
thread_local bool killed = false;

void Relate::DeferedAddRelations() {
    std::string_view me = decls()[static_cast<size_t>(index_)]->label;
    for (const auto& use : relation_order(me)) {
        int other = index_of(use.other);
        if (other < 0 || !layer_.relate[static_cast<size_t>(other)]) continue;  // a file this copy leaves out
        auto* rm = layer_.relate[static_cast<size_t>(other)];
        if (!use.parent) {
            AddRelation(rm);
            continue;
        }
        for (const auto& r : relation_table()) {
            if (r.parent != me || r.child != use.other) continue;
            auto key = find_key(r.child_key);
            if (!key) break;
            AddRelation(rm, r.update_rule, r.delete_rule, *key);
            for (const auto& [p, c] : r.links) AddRelationLink(std::string(p), std::string(c));
            break;
        }
    }
}

// Its destructor runs before the thread's file instances go (it is made after them), so a
// thread that ends without its end hook still closes its managers while the files exist.
struct KillAtThreadExit {
    bool armed = false;
    ~KillAtThreadExit() {
        if (armed) DataLayerKill();
    }
};
thread_local KillAtThreadExit kill_at_exit;

// Registers the thread hooks when the library is loaded.
struct HookRegistration {
    HookRegistration() {
        rt::add_thread_hooks([] { DataLayerInit(); }, [] { DataLayerKill(); });
    }
} hook_registration;

Layer* live_layer() {
    if (!layer && !killed) DataLayerInit();
    return layer;
}

}  // namespace

void DataLayerInit() {
    if (layer) return;
    killed = false;
    auto* l = new Layer;
    l->opts = current_options();
    abc::ErrorClass* errors = DataLayerErrors();
    for (int i = 0; i < kFileCount; ++i) {
        if (decls()[static_cast<size_t>(i)] == &TEMPFILE_DECL && !l->opts.with_tempfile) continue;
        l->access_objects[static_cast<size_t>(i)] = std::make_unique<Access>(l->opts);
        l->relate_objects[static_cast<size_t>(i)] = std::make_unique<Relate>(*l, i);
        l->relate[static_cast<size_t>(i)] = l->relate_objects[static_cast<size_t>(i)].get();
    }
    for (int i = 0; i < kFileCount; ++i) {
        auto* fm = l->access_objects[static_cast<size_t>(i)].get();
        if (!fm) continue;
        fm->Init(thread_instance(i), errors);
        fm->LazyOpen = decls()[static_cast<size_t>(i)] == &TEMPFILE_DECL && !l->opts.eager_tempfile;
        l->access[static_cast<size_t>(i)] = fm;
        l->relate_objects[static_cast<size_t>(i)]->Init(fm, l->opts.transactions);
    }
    layer = l;
    kill_at_exit.armed = true;
}

void DataLayerKill() {
    Layer* l = layer;
    if (!l) return;
    // Close everything first: a relation manager's close reaches other files' managers.
    for (int i = 0; i < kFileCount; ++i)
        if (auto* rm = l->relate_objects[static_cast<size_t>(i)].get()) {
            while (rm->Opened()) rm->Close();
        }
    for (int i = 0; i < kFileCount; ++i) {
        if (auto* rm = l->relate_objects[static_cast<size_t>(i)].get()) rm->Kill();
        l->relate[static_cast<size_t>(i)] = nullptr;
        l->access[static_cast<size_t>(i)] = nullptr;
    }
    layer = nullptr;
    killed = true;
    delete l;
}

bool DataLayerLive() { return layer != nullptr; }

abc::FileManager* access(FileId id) {
    Layer* l = live_layer();
    return l ? l->access[static_cast<size_t>(id)] : nullptr;
}

abc::RelationManager* relate(FileId id) {
    Layer* l = live_layer();
    return l ? l->relate[static_cast<size_t>(id)] : nullptr;
}

const rt::file::FileDecl& file_decl(FileId id) { return *decls()[static_cast<size_t>(id)]; }

abc::ErrorClass* DataLayerErrors() {
    abc::ErrorClass* e = current_errors.load();
    if (e) return e;
    static abc::ErrorClass* own = new abc::ErrorClass;  // lives as long as the process
    abc::ErrorClass* expected = nullptr;
    current_errors.compare_exchange_strong(expected, own);
    return current_errors.load();
}

void SetDataLayerErrors(abc::ErrorClass* errors) {
    current_errors.store(errors);
    if (layer) SetErrorsAll(DataLayerErrors());
}

void SetErrorsAll(abc::ErrorClass* errors) {
    Layer* l = live_layer();
    if (!l) return;
    for (auto* fm : l->access)
        if (fm) fm->SetErrors(errors);
}

void SetLayerOptions(const LayerOptions& o) {
    {
        std::lock_guard lk(options_lock);
        options = o;
    }
    // The calling thread may have made its managers already (a thread hook): make them anew.
    if (layer) {
        DataLayerKill();
        DataLayerInit();
    }
}

LayerOptions GetLayerOptions() { return current_options(); }

}  // namespace data
