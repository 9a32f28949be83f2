/*
 * Runs the window in which the saved tag sets of one source are listed, chosen, added, renamed and
 * deleted. fill rebuilds the list and a parallel vector of set numbers, take turns the selected
 * row back into a set and loads its header into TS_, and one accepted handler ties the buttons to
 * them. The description dialog edits that same TS_ buffer. The outcome is gathered in a local
 * variable and goes to GLOBALRESPONSE after the window has ended.
 */
#include "data/tags/select_tag_set.h"

#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_sets.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/numbers.h"
#include "platform/rt/ui/message.h"

namespace ST {

namespace {

using abc::Level;
using rt::ui::ControlKind;

// The description dialog on TS_.Description: 1 after OK, 2 otherwise.
int describe() {
    rt::ui::Window w("Tag Set");
    w.add(ControlKind::Prompt, "?PROMPT", "&Description:");
    int entry = w.add(ControlKind::Entry, "?TS_:DESCRIPTION");
    w.set_picture(entry, "@s250");
    w.use(entry, TS_.Description);
    int ok = w.add(ControlKind::Button, "?OK", "&OK");
    w.set_default(ok);
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    abc::WindowManager tw;
    tw.SetWindow(w);
    tw.AddItem(ok, abc::Response::Completed);
    tw.AddItem(cancel, abc::Response::Cancelled);
    tw.FirstField = entry;
    // The entry works on TS_.Description itself, so the old text is kept here and put back on any
    // outcome other than OK.
    std::string kept = TS_.Description;
    int response = tw.Run();
    if (response != abc::Response::Completed) TS_.Description = kept;
    return response == abc::Response::Completed ? 1 : 2;
}

}  // namespace

void SELECTTAGSET(std::string_view mode, std::string_view source) {
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    const bool save = rt::trim(mode) == "S" || rt::trim(mode) == "s";
    RELATE_TAGSET_->Open();

    rt::ui::Queue rows;
    // Runs parallel to rows: list row 1 is sets[0], so both must be cleared and filled together.
    std::vector<int32_t> sets;  // the set of each row
    rt::ui::Window w("Select Tag Set");
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "52R(2)|M~Last Saved~L(2)@D17@#1#32R(2)|M~Count~L(2)@N7@#2#200L(2)|M~Description~@S80@#3#");
    w.from(list, &rows);
    int select = w.add(ControlKind::Button, "?SELECT", save ? "&Save" : "&Load");
    w.set_default(select);
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    int insert = w.add(ControlKind::Button, "?INSERT", "&Insert");
    int change = w.add(ControlKind::Button, "?CHANGE", "&Change");
    int remove = w.add(ControlKind::Button, "?DELETE", "&Delete");
    if (!save) w.disable(insert);

    // chosen is the set to leave selected. The size of sets just after a push is the 1-based
    // number of that row, so a match on the third set gives 3; a set that is not listed leaves the
    // selection on row 1.
    auto fill = [&](int32_t chosen) {
        rows.clear();
        sets.clear();
        int at = 1;
        for (const auto& r : tags::list_tag_sets(source)) {
            rows.push_back({std::to_string(r.date), std::to_string(r.count), r.description});
            sets.push_back(r.set);
            if (r.set == chosen) at = static_cast<int>(sets.size());
        }
        w.refresh_list(list);
        bool any = !rows.empty();
        for (int b : {select, change, remove}) w.set_disabled(b, !any);
        if (any) {
            w.set_selected(list, at);
            w.select(list);
        } else {
            w.select(insert);
        }
    };
    // The set of the selected row, read into TS_; 0 when none.
    auto take = [&]() -> int32_t {
        int row = w.selected(list);
        if (row < 1 || row > static_cast<int>(sets.size())) return 0;
        // A row whose set cannot be read counts as no selection, so callers have a single value,
        // 0, to test.
        return tags::fetch_tag_set(sets[static_cast<size_t>(row - 1)]) ? sets[static_cast<size_t>(row - 1)] : 0;
    };

    int response = 0;
    // Passes accepted events to the lambda below. Benign means the lambda did not handle the field
    // and the base class takes over; any other level is returned as it is.
    struct ThisWindow : abc::WindowManager {
        std::function<Level()> accepted;
        Level TakeAccepted() override {
            Level l = accepted();
            return l == Level::Benign ? WindowManager::TakeAccepted() : l;
        }
    } tw;
    tw.SetWindow(w);
    tw.FirstField = list;
    tw.accepted = [&]() -> Level {
        int f = w.field();
        if (f == select) {
            if (!take()) return Level::Notify;
            response = 1;
            tw.SetResponse(abc::Response::Completed);
            return Level::Notify;
        }
        if (f == cancel) {
            response = 2;
            tw.SetResponse(abc::Response::Cancelled);
            return Level::Notify;
        }
        if (f == insert) {
            // A blank record keeps the description of an earlier set out of the dialog.
            TS_ = TagSetRecord{};
            if (describe() == 1) {
                int32_t n = tags::insert_tag_set(source, TS_.Description);
                if (n) fill(n);
            }
            return Level::Notify;
        }
        if (f == change) {
            // take must run first, as it loads the description the dialog starts from. The list is
            // rebuilt only when all three steps succeed, with the renamed set still selected.
            if (int32_t set = take(); set && describe() == 1 && tags::change_tag_set(set, TS_.Description)) fill(set);
            w.select(list);
            return Level::Notify;
        }
        if (f == remove) {
            if (int32_t set = take()) {
                int a = rt::MESSAGE("Are you sure that you want to delete this?", "Are you sure?", rt::Icon::Question,
                                    rt::Button::Yes | rt::Button::No, rt::Button::No);
                // A set that could not be deleted keeps its row: it is still in the file.
                if (a == rt::Button::Yes && tags::delete_tag_set(set)) fill(0);
            }
            w.select(list);
            return Level::Notify;
        }
        return Level::Benign;
    };
    fill(0);
    tw.FirstField = rows.empty() ? insert : list;
    tw.Run();
    RELATE_TAGSET_->Close();
    // Written last, so that it holds this window's own result whatever the description dialogs
    // left there.
    GLOBALRESPONSE = static_cast<uint8_t>(response);
}

}  // namespace ST
