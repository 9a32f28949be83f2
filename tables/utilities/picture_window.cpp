// The larger picture of a stock item, in a window of its own the person can make larger.
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "routines/utilclasses/grab_corner.h"
#include "tables/frame/startup.h"
#include "tables/utilities/utilities.h"

namespace tables::utilities {

namespace {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;

class PictureWindow : public abc::WindowManager {
public:
    PictureWindow() : win_("Caption") {}

    int Execute() {
        // The picture takes the window's room and follows it as the window is made larger.
        int image = win_.add(ControlKind::Image, "?IMAGE");
        if (auto* c = win_.edit(image)) c->fills = true;
        int close = win_.add(ControlKind::Button, "?CLOSE", "Close");
        win_.set_icon(close, "XPACCEPT4.ICO");
        win_.set_role(close, rt::ui::ButtonRole::Close);
        SetWindow(win_);
        return Run();
    }

protected:
    Level Init() override {
        errors()->SetProcedureName("Win:ViewLargerImage");
        named_ = true;
        Errors = errors();
        Request = GLOBALREQUEST;
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = 0;
        FirstField = win_.feq("?IMAGE");
        if (Level l = WindowManager::Init(); l != Level::Benign) return l;
        // The caller's item is in the STO buffer: opening the files must not replace it.
        picture_ = rt::CLIP(STO.ItemPicture);
        if (RELATE_SETUP->Open() != Level::Benign) return Level::Notify;
        setup_open_ = true;
        if (RELATE_STOCK->Open() != Level::Benign) return Level::Notify;
        stock_open_ = true;
        SET.RECORDNO = 1;
        bool setup = ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == Level::Benign;
        Open();
        if (setup && SET.COLOR) win_.set_background(0, SET.COLOR);
        grip_.INIT(win_);
        help_.Init("qvxman.chm");
        // The image control is given the path as it stands; one that names no readable picture
        // still opens the window, with the path as its caption.
        win_.set_caption(picture_);
        win_.set_text("?IMAGE", picture_);
        return Level::Benign;
    }

    Level TakeWindowEvent() override {
        if (win_.event() == Event::OpenWindow) win_.set_caption(picture_);
        Level l = WindowManager::TakeWindowEvent();
        if (win_.event() == Event::Sized) grip_.TAKERESIZE();
        return l;
    }

    Level TakeAccepted() override {
        if (win_.field() == win_.feq("?CLOSE")) {
            win_.update();
            SetResponse(abc::Response::Completed);
            return Level::Notify;
        }
        return WindowManager::TakeAccepted();
    }

    Level Kill() override {
        grip_.KILL();
        Level l = WindowManager::Kill();
        if (stock_open_) RELATE_STOCK->Close();
        if (setup_open_) RELATE_SETUP->Close();
        stock_open_ = setup_open_ = false;
        if (named_) errors()->SetProcedureName();
        named_ = false;
        help_.Kill();
        return l;
    }

private:
    rt::ui::Window win_;
    GRABCORNERCLASS grip_;
    help::tagHTMLHelp help_;
    std::string picture_;
    bool named_ = false, setup_open_ = false, stock_open_ = false;
};

const bool registered = rt::register_procedure({"WIN:VIEWLARGERIMAGE", "", "", WIN_VIEWLARGERIMAGE});

}  // namespace

}  // namespace tables::utilities

void WIN_VIEWLARGERIMAGE() {
    tables::utilities::PictureWindow w;
    GLOBALRESPONSE = uint8_t(w.Execute());
}
