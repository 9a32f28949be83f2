#pragma once
// The relation manager: one thread's access to a file together with the files related to it.
// Open opens the file and, recursively, every related file (each manager once per pass; Close
// undoes exactly the opens of the matching Open). Update and Delete apply the relation rules:
// a changed linking value is written into the children (cascade) or cleared in them (clear),
// a parent with children cannot change or go (restrict), a deleted parent takes its children
// along (cascade). The writes of one Update or Delete are one transaction over the files they
// reach, so a failure leaves nothing half changed; inside a transaction the caller began they
// join it, and the caller's rollback undoes them.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/abc/data/file_manager.h"
#include "platform/abc/data/transaction.h"

namespace abc {

// Referential rules for update and delete.
namespace RI {
inline constexpr int None = 0;
inline constexpr int Clear = 1;
inline constexpr int Restrict = 2;
inline constexpr int Cascade = 3;
}  // namespace RI

class RelationManager {
public:
    RelationManager();
    virtual ~RelationManager();
    RelationManager(const RelationManager&) = delete;
    RelationManager& operator=(const RelationManager&) = delete;

    // Binds to the file manager; logout frames Update/Delete in a transaction.
    virtual void Init(FileManager* me, bool logout = true);
    // Closes what this manager opened, kills its file manager, forgets its relations.
    virtual void Kill();
    FileManager* Me = nullptr;

    // Registration (from DeferedAddRelations). This file is a child of `parent`: opening only.
    void AddRelation(RelationManager* parent);
    // This file is the parent of `child`, whose children are found through child_key.
    void AddRelation(RelationManager* child, int update_rule, int delete_rule, const rt::file::Key& child_key);
    // A linking field pair of the last parent relation added (field names of this file, the child).
    void AddRelationLink(const std::string& parent_field, const std::string& child_field);

    void SetOpenRelated(bool on = true) { open_related_ = on; }
    void SetLogout(bool on) { logout_ = on; }
    int LogoutSeconds = 2;

    Level Open();
    Level Close();
    // Saves the changed record in the buffer with the update rules.
    Level Update(bool from_form = false);
    // Deletes the record last read (asking first when query) with the delete rules.
    Level Delete(bool query = true);
    // Deletes the record reserved by the numbering, with the delete rules.
    Level CancelAutoInc();

    // The relations as registered (built on first need).
    struct Link {
        const rt::file::FieldDecl* parent;
        const rt::file::FieldDecl* child;
    };
    struct Relation {
        RelationManager* other = nullptr;
        bool parent = false;  // this file is the parent of `other`
        int update_rule = RI::None;
        int delete_rule = RI::None;
        rt::file::Key child_key;
        std::vector<Link> links;
    };
    const std::vector<Relation>& Relations();
    bool Opened() const { return !passes_.empty(); }

protected:
    // Registers the relations; runs once, the first time an operation needs them.
    virtual void DeferedAddRelations() {}

private:
    struct Failure {
        FileManager* fm = nullptr;
        int code = 0;
        std::string text;
        std::string duplicate_key;
        RelationManager* restricted_by = nullptr;  // a child file that forbids the change
        // Keeps the first failure only: the innermost write that failed names it.
        void note(FileManager* at, int error, std::string error_text);
        void note_current(FileManager* at);  // the runtime's error as it stands
    };
    void ensure_relations();
    Level open_pass(std::set<RelationManager*>& visited, std::vector<RelationManager*>& pass);
    bool read_stored(RecordCopy& old);
    void reread_after_rollback(const RecordCopy& old);
    bool links_changed(const Relation& r, const void* old_parent) const;
    bool links_blank(const Relation& r, const void* parent) const;
    bool child_matches(const Relation& r, const void* parent) const;
    std::vector<rt::file::Position> children(const Relation& r, const void* parent, int& code);
    bool update_children(const RecordCopy& old, Failure& fail);
    bool update_relation(const Relation& r, const RecordCopy& old, Failure& fail);
    bool delete_relation(const Relation& r, const RecordCopy& parent, Failure& fail);
    bool put_and_cascade(const RecordCopy& old, Failure& fail);
    bool delete_at(rt::file::Position pos, Failure& fail);
    void reach(bool for_delete, std::set<RelationManager*>& seen, std::vector<RelationManager*>& out);
    bool begin_frame(bool for_delete, std::optional<Transaction>& frame);
    Level report(const Failure& fail, bool from_form);

    bool logout_ = true;
    bool open_related_ = true;
    bool relations_built_ = false;
    std::vector<Relation> relations_;
    std::vector<std::vector<RelationManager*>> passes_;
    std::unique_ptr<rt::file::File> shadow_;  // reads the stored record for the old link values
    RecordCopy shadow_record_;
};

}  // namespace abc
