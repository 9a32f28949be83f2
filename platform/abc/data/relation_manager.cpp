/*
 * Carries a change or delete of one record through to the related records of other files,
 * following the rule of each relation. A manager works on its own file through Me and calls itself
 * on the child managers, so a cascade goes down as many levels as the relations do. One Failure
 * travels along and keeps the first thing that went wrong; the outermost Update or Delete rolls
 * back and reports it. Where a cascade can write several files and logout is on, a transaction
 * frames it. Init must come before other use, and relations are built on first need.
 */
#include "platform/abc/data/relation_manager.h"

#include <algorithm>

#include "platform/rt/error.h"

namespace abc {

namespace fs = rt::file;
using rt::ERRORCODE;
namespace err = rt::err;

namespace {

// Keeps a file's buffer and its record last read across a cascade through that file, so the
// procedure that had a record of it in hand still writes that record afterwards.
class KeepPlace {
public:
    explicit KeepPlace(FileManager* fm)
        : fm_(fm), copy_(fm->decl(), fm->Buffer()), pos_(fs::POSITION(fm->file())) {}
    // Reading the record again loads its stored values, so the saved buffer goes back after the
    // GET to keep edits not yet written. The GET also sets the error state, which is put back last
    // so that the caller still sees the error of the cascade.
    ~KeepPlace() {
        int code = ERRORCODE();
        std::string file = rt::ERRORFILE(), detail = rt::FILEERROR();
        if (pos_) fs::GET(fm_->file(), pos_);
        copy_.restore(fm_->Buffer());
        rt::SETERROR(code, file, detail);
    }
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    FileManager* fm_;
    RecordCopy copy_;
    fs::Position pos_;
};

}  // namespace

RelationManager::RelationManager() = default;

RelationManager::~RelationManager() {
    if (Me) Kill();
}

void RelationManager::Init(FileManager* me, bool logout) {
    Me = me;
    logout_ = logout;
    relations_built_ = false;
    relations_.clear();
    passes_.clear();
}

// The passes are closed while Me is still set, because Close skips a manager without one. The
// shadow file was built over the memory of shadow_record_, so it goes before that record is
// replaced.
void RelationManager::Kill() {
    while (!passes_.empty()) Close();
    if (shadow_) {
        fs::CLOSE(*shadow_);
        shadow_.reset();
    }
    shadow_record_ = RecordCopy();
    if (Me) Me->Kill();
    Me = nullptr;
    relations_.clear();
    relations_built_ = false;
}

void RelationManager::AddRelation(RelationManager* parent) {
    Relation r;
    r.other = parent;
    relations_.push_back(std::move(r));
}

void RelationManager::AddRelation(RelationManager* child, int update_rule, int delete_rule, const fs::Key& child_key) {
    Relation r;
    r.other = child;
    // Marks this manager as the parent side. The cascades and AddRelationLink pass over relations
    // without this mark.
    r.parent = true;
    r.update_rule = update_rule;
    r.delete_rule = delete_rule;
    r.child_key = child_key;
    relations_.push_back(std::move(r));
}

// The link goes to the parent relation added last, so links must be added before the next child
// relation. A pair in which either field is not found adds no link.
void RelationManager::AddRelationLink(const std::string& parent_field, const std::string& child_field) {
    for (auto it = relations_.rbegin(); it != relations_.rend(); ++it) {
        if (!it->parent) continue;
        const fs::FieldDecl* p = find_field(Me->decl(), parent_field);
        const fs::FieldDecl* c = find_field(*it->child_key.file, child_field);
        if (p && c) it->links.push_back(Link{p, c});
        return;
    }
}

void RelationManager::ensure_relations() {
    if (relations_built_) return;
    // Set before the call, so a look at the relations from within DeferedAddRelations does not
    // start it a second time.
    relations_built_ = true;
    DeferedAddRelations();
}

const std::vector<RelationManager::Relation>& RelationManager::Relations() {
    ensure_relations();
    return relations_;
}

// The first failure wins: errors met while the cascade unwinds do not replace the cause. A
// restriction counts as a failure as well, although it has no code.
void RelationManager::Failure::note(FileManager* at, int error, std::string error_text) {
    if (fm || restricted_by) return;
    fm = at;
    code = error;
    text = std::move(error_text);
}

void RelationManager::Failure::note_current(FileManager* at) { note(at, ERRORCODE(), rt::ERROR()); }

// ---- Open and close ------------------------------------------------------------------------

Level RelationManager::open_pass(std::set<RelationManager*>& visited, std::vector<RelationManager*>& pass) {
    // Relations can form a circle, such as A to B and back to A. The set ends the walk there and
    // makes each file count once per pass.
    if (!visited.insert(this).second) return Level::Benign;
    Level l = Me->Open();
    if (l != Level::Benign) return l;
    // Noted only after its own open succeeded and before its relations are tried, so on failure
    // the pass lists exactly the files Open has to close again.
    pass.push_back(this);
    if (!open_related_) return Level::Benign;
    ensure_relations();
    for (auto& r : relations_) {
        if (!r.other || !r.other->Me) continue;
        l = r.other->open_pass(visited, pass);
        if (l != Level::Benign) return l;
    }
    return Level::Benign;
}

// Each successful call stores the list of managers it opened, and Close undoes the latest list.
// Relations added between the two calls therefore cannot unbalance the counts.
Level RelationManager::Open() {
    std::set<RelationManager*> visited;
    std::vector<RelationManager*> pass;
    Level l = open_pass(visited, pass);
    if (l != Level::Benign) {
        for (auto it = pass.rbegin(); it != pass.rend(); ++it) (*it)->Me->Close();
        return l;
    }
    passes_.push_back(std::move(pass));
    return Level::Benign;
}

Level RelationManager::Close() {
    if (passes_.empty()) return Level::Benign;
    auto pass = std::move(passes_.back());
    passes_.pop_back();
    Level result = Level::Benign;
    for (auto it = pass.rbegin(); it != pass.rend(); ++it) {
        // A manager may have been killed since the pass was opened; it then has no file left to
        // close.
        if (!(*it)->Me) continue;
        Level l = (*it)->Me->Close();
        // Closing goes on after a failure so that the remaining counts still come down; the last
        // failure is returned.
        if (l != Level::Benign) result = l;
    }
    if (passes_.empty() && shadow_) {
        fs::CLOSE(*shadow_);
        shadow_.reset();
    }
    return result;
}

// ---- Links ---------------------------------------------------------------------------------

bool RelationManager::links_changed(const Relation& r, const void* old_parent) const {
    // Case counts here: "c100" to "C100" is a change and is passed on to the children, even where
    // the child key ignores case.
    for (const auto& l : r.links)
        if (!same_value(get_field(*l.parent, Me->Buffer()), get_field(*l.parent, old_parent), false)) return true;
    return false;
}

bool RelationManager::links_blank(const Relation& r, const void* parent) const {
    // One filled link field is enough to make the link count as filled. A relation without links
    // counts as blank.
    for (const auto& l : r.links) {
        FieldValue v = get_field(*l.parent, parent);
        if (v.text ? v.str.find_first_not_of(' ') != std::string::npos : v.number != 0) return false;
    }
    return true;
}

bool RelationManager::child_matches(const Relation& r, const void* parent) const {
    // Compares with whatever is in the child's buffer, so the child record must have been read
    // just before. Case is ignored only when the child key ignores it.
    const void* child = r.other->Me->Buffer();
    for (const auto& l : r.links)
        if (!same_value(get_field(*l.child, child), get_field(*l.parent, parent), r.child_key.decl().nocase))
            return false;
    return true;
}

// Positions of the children whose linking fields equal the parent's, walked through the child
// key from those values. Collected first: writing them may move them in that key.
std::vector<fs::Position> RelationManager::children(const Relation& r, const void* parent, int& code) {
    std::vector<fs::Position> out;
    code = 0;
    // A blank parent value has no children. Otherwise all records that refer to no parent would be
    // taken for children of this one and be changed or deleted with it.
    if (r.links.empty() || links_blank(r, parent)) return out;
    FileManager* cfm = r.other->Me;
    if (cfm->UseFile() != Level::Benign) {
        // The open can fail without leaving an error code. The substitute keeps the callers from
        // reading the empty list as "no children".
        code = ERRORCODE() ? ERRORCODE() : err::FileNotOpen;
        return out;
    }
    void* child = cfm->Buffer();
    // Key components that no link sets start from their cleared value and not from leftovers of
    // the record read before. This replaces the child's buffer and place, so callers save what
    // they need of it first.
    cfm->decl().clear_record(child);
    for (const auto& l : r.links) set_field(*l.child, child, get_field(*l.parent, parent));
    fs::SET(cfm->file(), r.child_key, r.child_key);
    for (;;) {
        fs::NEXT(cfm->file());
        if (ERRORCODE() == err::RecordNotAvailable) break;
        if (ERRORCODE()) {
            code = ERRORCODE();
            break;
        }
        // Matching records stand together in the key, so the first one that differs ends the walk.
        // This relies on the linked fields being the leading components of the child key.
        if (!child_matches(r, parent)) break;
        out.push_back(fs::POSITION(cfm->file()));
    }
    return out;
}

// ---- Update --------------------------------------------------------------------------------

// The record as stored now: the linking values before this change. Read through an instance of
// its own so the change check of the coming write still compares with what the user read.
bool RelationManager::read_stored(RecordCopy& old) {
    fs::File& f = Me->file();
    fs::Position pos = fs::POSITION(f);
    // Without a record last read there is nothing to compare with; Update then goes on as a plain
    // write without a cascade.
    if (!pos) return false;
    int deny = Me->OpenMode & 0xF0;
    if (deny == fs::mode::DenyAll || deny == fs::mode::DenyWrite) {
        // Nobody else can write the file: reading it again through our own instance is safe.
        RecordCopy mine(Me->decl(), Me->Buffer());
        fs::GET(f, pos);
        bool ok = ERRORCODE() == err::NoError;
        if (ok) old.save(Me->Buffer());
        // The GET replaced the buffer, which holds the new values about to be written, so they are
        // put back whether or not it succeeded.
        mine.restore(Me->Buffer());
        return ok;
    }
    if (!shadow_) {
        // The shadow needs a record of its own, made before the file that reads into it, so that
        // its reads leave the user's buffer alone.
        shadow_record_ = RecordCopy(Me->decl());
        shadow_ = std::make_unique<fs::File>(Me->decl(), shadow_record_.get());
        shadow_->set_name(f.name());
    }
    if (!shadow_->is_open()) fs::OPEN(*shadow_, fs::mode::Shared);
    if (ERRORCODE()) return false;
    fs::GET(*shadow_, pos);
    // The result is taken before the CLOSE below, which may set the error code anew.
    bool ok = ERRORCODE() == err::NoError;
    if (ok) old.save(shadow_record_.get());
    if (passes_.empty()) fs::CLOSE(*shadow_);  // kept only while the file is open through us
    return ok;
}

// The parent's write was undone with the rest, but the engine's copy of what was read holds the
// written values: read the record again so the next save compares with the stored one, unless
// another station changed it meanwhile (then the next save rightly reports that).
void RelationManager::reread_after_rollback(const RecordCopy& old) {
    RecordCopy now(Me->decl());
    if (!read_stored(now) || !same_record(Me->decl(), now.get(), old.get())) return;
    // The buffer still holds the user's edits, and the GET would replace them with the stored
    // values.
    RecordCopy mine(Me->decl(), Me->Buffer());
    fs::GET(Me->file(), fs::POSITION(Me->file()));
    mine.restore(Me->Buffer());
}

// Writes the record in the buffer, then brings its children into line. old must hold the values
// from before this write, as the children are still found by them. Children are written through
// this same function, so a number changed from C100 to C200 also reaches the records below them.
bool RelationManager::put_and_cascade(const RecordCopy& old, Failure& fail) {
    fs::PUT(Me->file());
    if (ERRORCODE()) {
        // Taken only while no failure is noted, so the key label belongs to the same failure as
        // the code.
        if (!fail.fm) fail.duplicate_key = Me->file().duplicate_key_label();
        fail.note_current(Me);
        return false;
    }
    return update_children(old, fail);
}

bool RelationManager::update_children(const RecordCopy& old, Failure& fail) {
    ensure_relations();
    for (const auto& r : relations_)
        if (r.parent && r.update_rule != RI::None && links_changed(r, old.get()) && !update_relation(r, old, fail))
            return false;
    return true;
}

// Writes the new linking values into (or clears them in) the children of one relation.
bool RelationManager::update_relation(const Relation& r, const RecordCopy& old, Failure& fail) {
    FileManager* cfm = r.other->Me;
    KeepPlace keep(cfm);
    int code = 0;
    auto positions = children(r, old.get(), code);
    // Update has already tested the restrictions of its own relations. This test is for the levels
    // further down, where the change arrives through a cascade and the writes made so far have to
    // be undone.
    if (code == 0 && r.update_rule == RI::Restrict && !positions.empty()) {
        fail.restricted_by = r.other;
        return false;
    }
    for (size_t i = 0; code == 0 && i < positions.size(); ++i) {
        fs::GET(cfm->file(), positions[i]);
        if (ERRORCODE() == err::RecordNotFound) continue;  // deleted meanwhile
        if (ERRORCODE()) {
            code = ERRORCODE();
            break;
        }
        if (!child_matches(r, old.get())) continue;  // changed meanwhile
        // Copied before the link fields change: the child's own relations need its earlier values
        // to find their records.
        RecordCopy child_old(cfm->decl(), cfm->Buffer());
        for (const auto& l : r.links) {
            if (r.update_rule == RI::Clear)
                clear_field(*l.child, cfm->Buffer());
            else
                set_field(*l.child, cfm->Buffer(), get_field(*l.parent, Me->Buffer()));
        }
        // The failure is already noted at the level where it happened, so it is only passed up.
        if (!r.other->put_and_cascade(child_old, fail)) return false;
    }
    if (code) fail.note(cfm, code, rt::error_text(code));
    return code == 0;
}

// Every manager whose file a cascade from this one can write (this one first).
void RelationManager::reach(bool for_delete, std::set<RelationManager*>& seen, std::vector<RelationManager*>& out) {
    if (!seen.insert(this).second) return;
    out.push_back(this);
    ensure_relations();
    for (const auto& r : relations_) {
        if (!r.parent || !r.other || !r.other->Me) continue;
        int rule = for_delete ? r.delete_rule : r.update_rule;
        // These rules write nothing in the child, so its file does not have to be in the
        // transaction for this relation.
        if (rule == RI::None || rule == RI::Restrict) continue;
        // A cleared child is written, not deleted: its own update cascades may follow.
        r.other->reach(for_delete && rule == RI::Cascade, seen, out);
    }
}

// True means the work may go on, with or without a frame: an empty frame stands for writes that
// need no transaction of their own. False means that a file could not be made ready or the
// transaction did not start, and nothing has been written.
bool RelationManager::begin_frame(bool for_delete, std::optional<Transaction>& frame) {
    frame.reset();
    if (!logout_) return true;
    if (fs::in_transaction()) {  // an outer transaction frames us: a failure here undoes it too
        frame.emplace(nullptr, std::vector<fs::File*>{});
        return true;
    }
    std::set<RelationManager*> seen;
    std::vector<RelationManager*> managers;
    reach(for_delete, seen, managers);
    if (managers.size() < 2) return true;  // one file: its single write needs no frame
    std::vector<fs::File*> files;
    for (auto* m : managers) {
        // Files that have only been counted so far are opened here, before the transaction that
        // lists them begins.
        if (m->Me->UseFile() != Level::Benign) return false;
        files.push_back(&m->Me->file());
    }
    frame.emplace(nullptr, files, LogoutSeconds);
    if (!*frame) {
        frame.reset();
        // Takes over the current error first, so that the message thrown next can show it.
        if (Me->Errors()) Me->Errors()->SetErrors();
        Me->Throw(Msg::LogoutFailed);
        return false;
    }
    return true;
}

Level RelationManager::report(const Failure& fail, bool from_form) {
    if (fail.restricted_by) {
        Me->ThrowFile(Msg::RestrictUpdate, fail.restricted_by->Me->GetName());
        return Level::Notify;
    }
    // The manager of the failing file reports, so the message names that file and not the one the
    // user saved. A parent whose change fails in an order record thus gets the order file's
    // message.
    FileManager* fm = fail.fm ? fail.fm : Me;
    return fm->ReportWriteError(fail.code, fail.text, fail.duplicate_key, from_form);
}

// The cascade path is taken only when a linking value differs from the stored one; other saves go
// straight to the file manager. Restrictions are tested before anything is written, then the
// record and its children are written and committed together where there is a frame.
Level RelationManager::Update(bool from_form) {
    ensure_relations();
    if (Level l = Me->UseFile(); l != Level::Benign) return l;
    bool rules = std::any_of(relations_.begin(), relations_.end(),
                             [](const Relation& r) { return r.parent && r.update_rule != RI::None; });
    RecordCopy old(Me->decl());
    bool changed = false;
    if (rules && read_stored(old))
        for (const auto& r : relations_)
            if (r.parent && r.update_rule != RI::None && links_changed(r, old.get())) changed = true;
    if (!changed) return Me->Update(from_form);

    for (const auto& r : relations_) {
        if (!r.parent || r.update_rule != RI::Restrict || !links_changed(r, old.get())) continue;
        int code = 0;
        // Looking for children uses the child's buffer, where the calling procedure may have a
        // record in hand.
        RecordCopy child_saved(r.other->Me->decl(), r.other->Me->Buffer());
        bool referenced = !children(r, old.get(), code).empty();
        child_saved.restore(r.other->Me->Buffer());
        if (referenced) {
            // Only the linking fields return to their stored values. The user's other edits stay
            // in the buffer and can be saved next.
            for (const auto& l : r.links) set_field(*l.parent, Me->Buffer(), get_field(*l.parent, old.get()));
            Me->ThrowFile(Msg::RestrictUpdate, r.other->Me->GetName());
            return Level::Notify;
        }
    }

    std::optional<Transaction> frame;
    if (!begin_frame(false, frame)) return Level::Notify;
    // A joined frame belongs to an outer transaction, so its end is not decided here and the
    // record is not read again below.
    bool framed = frame && !frame->joined();
    Failure fail;
    bool ok = put_and_cascade(old, fail);
    if (frame && !ok) frame->rollback();
    if (frame && ok && !frame->commit()) {  // the commit itself failed: nothing was written
        fail.note_current(Me);
        ok = false;
    }
    if (ok) {
        // The record may have been added as an auto-number reservation. It is now a real one, and
        // CancelAutoInc must no longer delete it.
        Me->Written(fs::POSITION(Me->file()));
        return Level::Benign;
    }
    // A failure in another file, or a restriction further down, comes after this record's own PUT
    // succeeded, so the written values have to be replaced by the stored ones.
    if (framed && fail.fm != Me) reread_after_rollback(old);
    return report(fail, from_form);
}

// ---- Delete --------------------------------------------------------------------------------

bool RelationManager::delete_at(fs::Position pos, Failure& fail) {
    // Works from the bottom up: with cascades from customer to order to line, the lines go first,
    // then their order, then the customer. A restriction at a lower level therefore stops the
    // delete before the records above it are gone.
    fs::File& f = Me->file();
    fs::GET(f, pos);  // read again at its position
    if (ERRORCODE()) {
        fail.note_current(Me);
        return false;
    }
    ensure_relations();
    // The children are looked up from this copy, since a relation that leads back to this file can
    // change its buffer on the way.
    RecordCopy parent(Me->decl(), Me->Buffer());
    for (const auto& r : relations_)
        if (r.parent && r.delete_rule != RI::None && !delete_relation(r, parent, fail)) return false;
    // DELETE acts on the record last read, and the cascade may have moved that place. If this GET
    // fails, the DELETE is skipped and the GET's error is the one noted.
    fs::GET(f, pos);
    if (ERRORCODE() == err::NoError) fs::DELETE(f);
    if (ERRORCODE()) {
        fail.note_current(Me);
        return false;
    }
    return true;
}

// Deletes (or clears the link of) the children of one relation of a deleted parent.
bool RelationManager::delete_relation(const Relation& r, const RecordCopy& parent, Failure& fail) {
    FileManager* cfm = r.other->Me;
    KeepPlace keep(cfm);
    int code = 0;
    auto positions = children(r, parent.get(), code);
    if (code == 0 && r.delete_rule == RI::Restrict && !positions.empty()) {
        fail.restricted_by = r.other;
        return false;
    }
    for (size_t i = 0; code == 0 && i < positions.size(); ++i) {
        if (r.delete_rule == RI::Cascade) {
            if (r.other->delete_at(positions[i], fail)) continue;
            // Only the child record itself being gone is forgiven. The same code from a file
            // further down, or another error, ends the delete.
            if (fail.fm != cfm || fail.code != err::RecordNotFound) return false;
            // Must be emptied, because note keeps the first failure and would hide a real one
            // later in the loop.
            fail = Failure{};  // gone meanwhile
            continue;
        }
        fs::GET(cfm->file(), positions[i]);
        if (ERRORCODE()) continue;
        // Clearing a link is an update of the child, so its update rules apply from here on and
        // need the values it had before.
        RecordCopy child_old(cfm->decl(), cfm->Buffer());
        for (const auto& l : r.links) clear_field(*l.child, cfm->Buffer());
        if (!r.other->put_and_cascade(child_old, fail)) return false;
    }
    if (code) fail.note(cfm, code, rt::error_text(code));
    return code == 0;
}

Level RelationManager::Delete(bool query) {
    ensure_relations();
    if (Level l = Me->UseFile(); l != Level::Benign) return l;
    fs::File& f = Me->file();
    fs::Position pos = fs::POSITION(f);
    if (!pos) {
        // Nothing read through this instance: find the record by its primary key.
        const auto& keys = Me->decl().keys;
        for (size_t i = 0; i < keys.size() && !pos; ++i)
            if (keys[i].primary) {
                // The key values come from the buffer and the GET replaces it, so it is saved
                // around the search; only the position is kept.
                RecordCopy mine(Me->decl(), Me->Buffer());
                fs::GET(f, fs::Key{&Me->decl(), static_cast<int>(i)});
                if (ERRORCODE() == err::NoError) pos = fs::POSITION(f);
                mine.restore(Me->Buffer());
            }
    }
    if (query && Me->Throw(Msg::ConfirmDelete) != Level::Benign) return Level::Cancel;
    if (!pos) {  // no record to delete: asking to try again could not help
        // Sets the error by hand, as no file operation has to have failed here, so that SetErrors
        // has something to pass to the message.
        rt::SETERROR(err::RecordNotFound, f.name());
        if (Me->Errors()) Me->Errors()->SetErrors();
        Me->Throw(Msg::DeleteFailed);
        return Level::Notify;
    }
    // Each round starts with a new frame and an empty Failure, so a retry repeats the whole
    // cascade and not just the step that failed.
    for (;;) {
        std::optional<Transaction> frame;
        if (!begin_frame(true, frame)) return Level::Notify;
        Failure fail;
        bool ok = delete_at(pos, fail);
        if (frame && !ok) frame->rollback();
        if (frame && ok && !frame->commit()) {  // the commit itself failed: nothing was written
            fail.note_current(Me);
            ok = false;
        }
        if (ok) {
            Me->Written(pos);
            return Level::Benign;
        }
        // A restriction is reported without an offer to retry, since the same child records would
        // stop the next attempt too.
        if (fail.restricted_by) {
            Me->ThrowFile(Msg::RestrictDelete, fail.restricted_by->Me->GetName());
            return Level::Notify;
        }
        if (Me->Errors()) Me->Errors()->SetErrors(fail.code, fail.text);
        if (Me->Throw(Msg::RetryDelete) != Level::Benign) {
            // Showing the message may have changed the error state. It is set again so the caller
            // can still read why the delete failed.
            rt::SETERROR(fail.code, fail.fm ? fail.fm->file().name() : std::string{}, fail.text);
            return Level::Notify;
        }
    }
}

Level RelationManager::CancelAutoInc() { return Me->CancelAutoInc(this); }

}  // namespace abc
