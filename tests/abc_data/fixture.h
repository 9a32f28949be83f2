/*
 * Sets up the files, error handling and relation graph that the data tests run against. The
 * declaration functions describe each file once, and the key constants refer to them by position.
 * Files ties record buffers, file objects and managers together in a folder emptied at
 * construction, and Related adds relation managers whose links are made through callbacks. Neither
 * struct opens a file, so a test opens what it needs through a manager. Messages stands in for the
 * user whenever a message box comes up.
 */
#pragma once
// Three small files linked by Code: PARENT -> CHILD -> GRAND (update cascades, delete cascades
// to CHILD only), PARENT -> NOTE (update cascades, delete leaves notes), and a message handler
// that records every box and answers from a script.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/abc/data/error.h"
#include "platform/abc/data/file_manager.h"
#include "platform/abc/data/relation_manager.h"
#include "platform/abc/data/view_manager.h"
#include "platform/rt/file/file.h"
#include "platform/rt/ui/message.h"

#define PARENT_FIELDS(F) F(RecordNo, Long, 0) F(Code, String, 10) F(Name, String, 20)
// The field order in the list is also the order for brace initialisation, so par = {0, "A",
// "Alpha"} sets RecordNo, Code and Name. Inserting a field in the middle shifts the values in such
// assignments.
RT_RECORD(ParentRec, PARENT_FIELDS)
#define CHILD_FIELDS(F) F(RecordNo, Long, 0) F(Code, String, 10) F(LineNo, Long, 0) F(Amount, Real, 0)
RT_RECORD(ChildRec, CHILD_FIELDS)
#define NOTE_FIELDS(F) F(RecordNo, Long, 0) F(Code, String, 10) F(Text, String, 30)
RT_RECORD(NoteRec, NOTE_FIELDS)

namespace fixture {

// autoc is the one-based position of the component that gets numbered automatically, and 0 means
// none. With {Code, LineNo} and autoc 2, LineNo is counted within each Code.
inline rt::file::KeyDecl key(std::string label, std::vector<rt::file::KeyComponent> comps, bool dup, int autoc = 0,
                             bool primary = false) {
    rt::file::KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(comps);
    k.dup = dup;
    k.auto_component = autoc;
    k.primary = primary;
    return k;
}

template <class R>
rt::file::FileDecl decl(std::string label, std::string prefix, std::string kit, std::vector<rt::file::KeyDecl> keys) {
    rt::file::FileDecl d;
    d.label = label;
    d.prefix = prefix;
    // Only a default location: Files replaces it with set_name so that each test works in its own
    // folder.
    d.path = "data\\" + kit + ".tps";
    d.kit_name = kit;
    d.version = 1;
    d.keys = std::move(keys);
    // Ties the declaration to the layout of R, so a File built from it must be given a buffer of
    // that same type.
    rt::file::bind_record<R>(d);
    return d;
}

inline const rt::file::FileDecl& parent_decl() {
    // Built on the first call and kept for the whole run, because Key and File objects are made
    // from this one instance.
    static const auto d = decl<ParentRec>("PARENT", "PAR", "Parent",
                                          {key("PAR:RecordNo_Key", {{"RecordNo"}}, true, 1),
                                           key("PAR:Code_Key", {{"Code"}}, false, 0, true)});
    return d;
}
inline const rt::file::FileDecl& child_decl() {
    static const auto d = decl<ChildRec>("CHILD", "CHI", "Child",
                                         {key("CHI:RecordNo_Key", {{"RecordNo"}}, false, 1),
                                          key("CHI:CodeLine_Key", {{"Code"}, {"LineNo"}}, false, 2)});
    return d;
}
// GRAND has the layout of CHILD: each child line has grand lines by Code.
inline const rt::file::FileDecl& grand_decl() {
    // Code_Key allows duplicates and has no automatic component, so LineNo stays as the caller set
    // it.
    static const auto d = decl<ChildRec>("GRAND", "GRA", "Grand",
                                         {key("GRA:RecordNo_Key", {{"RecordNo"}}, false, 1),
                                          key("GRA:Code_Key", {{"Code"}, {"LineNo"}}, true)});
    return d;
}
inline const rt::file::FileDecl& note_decl() {
    static const auto d = decl<NoteRec>("NOTE", "NOT", "Note",
                                        {key("NOT:RecordNo_Key", {{"RecordNo"}}, false, 1),
                                         key("NOT:Code_Key", {{"Code"}}, true)});
    return d;
}
// The number is an index into the keys of the declaration, so reordering the keys there silently
// changes which key these constants mean.
inline const rt::file::Key PAR_RecordNo_Key{&parent_decl(), 0};
inline const rt::file::Key PAR_Code_Key{&parent_decl(), 1};
inline const rt::file::Key CHI_CodeLine_Key{&child_decl(), 1};
inline const rt::file::Key GRA_Code_Key{&grand_decl(), 1};
inline const rt::file::Key NOT_Code_Key{&note_decl(), 1};

// Every message box shown, answered from a queue of answers (default: the default button).
struct Messages {
    // Held by the handler and by captions(). Tests also touch shown and answers directly without
    // it, which is sound only while no other thread can raise a box.
    std::mutex m;
    std::vector<rt::MessageRequest> shown;
    std::deque<int> answers;
    Messages() {
        // The handler captures this, so the object has to stay alive and in place until the
        // destructor takes the handler away again.
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            std::lock_guard lk(m);
            shown.push_back(r);
            // With answers {No}, the first box gets No and the second falls back to its default
            // button, or to Ok if the request names none.
            if (answers.empty()) return r.default_button ? r.default_button : rt::Button::Ok;
            int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Messages() { rt::set_message_handler(nullptr); }
    std::vector<std::string> captions() {
        std::lock_guard lk(m);
        std::vector<std::string> out;
        for (auto& r : shown) out.push_back(r.caption);
        return out;
    }
};

// A scratch data folder per test, the files' instances and their managers.
struct Files {
    std::string dir;
    // The buffers come before the file objects that point to them, and errors before the managers
    // that use it, so each is destroyed after its users.
    ParentRec par;
    ChildRec chi, gra;
    NoteRec note;
    rt::file::File parent{parent_decl(), &par}, child{child_decl(), &chi}, grand{grand_decl(), &gra},
        notes{note_decl(), &note};
    abc::ErrorClass errors;
    abc::FileManager fparent, fchild, fgrand, fnote;

    explicit Files(const std::string& name) : dir("abc_" + name) {
        // Clears what an earlier run left behind. The folder stays after the test, so names must
        // differ between tests that may run at the same time.
        std::filesystem::remove_all(dir);
        parent.set_name(dir + "/Parent.tps");
        child.set_name(dir + "/Child.tps");
        grand.set_name(dir + "/Grand.tps");
        notes.set_name(dir + "/Note.tps");
        fparent.Init(parent, &errors);
        fchild.Init(child, &errors);
        fgrand.Init(grand, &errors);
        fnote.Init(notes, &errors);
    }
};

// Relation managers over Files with the relations described above.
struct Related : Files {
    struct Rm : abc::RelationManager {
        // Supplied from outside because the relations point at each other in both directions, and
        // can be described only once all four managers exist. When empty, no relations are added.
        std::function<void(Rm&)> add;
        void DeferedAddRelations() override {
            if (add) add(*this);
        }
    };
    Rm rparent, rchild, rgrand, rnote;
    explicit Related(const std::string& name, int child_delete = abc::RI::Cascade) : Files(name) {
        rparent.Init(&fparent);
        rchild.Init(&fchild);
        rgrand.Init(&fgrand);
        rnote.Init(&fnote);
        // Assigned after Init, so a call during Init would find it empty. child_delete is captured
        // by value because the callback can run after the constructor has returned.
        rparent.add = [this, child_delete](Rm& r) {
            // Notes are related before children so that a clash on the child key comes after the
            // notes were written, which gives the rollback test something to undo.
            r.AddRelation(&rnote, abc::RI::Cascade, abc::RI::None, NOT_Code_Key);
            r.AddRelationLink("Code", "Code");
            r.AddRelation(&rchild, abc::RI::Cascade, child_delete, CHI_CodeLine_Key);
            // Field names work with the file prefix, as here, or without it, as for the notes.
            r.AddRelationLink("PAR:Code", "CHI:Code");
        };
        rchild.add = [this](Rm& r) {
            // The short form names the parent side and carries no key or rules. It lets an open
            // that starts at rgrand reach the parent and its notes.
            r.AddRelation(&rparent);
            r.AddRelation(&rgrand, abc::RI::Cascade, abc::RI::None, GRA_Code_Key);
            r.AddRelationLink("Code", "Code");
        };
        rgrand.add = [this](Rm& r) { r.AddRelation(&rchild); };
        rnote.add = [this](Rm& r) { r.AddRelation(&rparent); };
    }
    ~Related() {
        // Close undoes one opening at a time, hence the loop. It also covers tests that stop early
        // at a failed ASSERT, and runs before the files and managers in the base are destroyed.
        for (auto* r : {&rparent, &rchild, &rgrand, &rnote})
            while (r->Opened()) r->Close();
    }
};

}  // namespace fixture
