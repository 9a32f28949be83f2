// The window "End of Year File Closeout...".
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "data/routines/stations.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/exchange/closeout.h"
#include "routines/exchange/guards.h"
#include "routines/exchange/procedures.h"
#include "routines/exchange/windows.h"

// Collects the cut-off date and the two choices, has them checked, and drives one closeout from
// archive to final message. The entries travel from the controls into GLO and two local flags,
// then into one Options that the check, the recurring-invoice question and the Run share. Run is
// used in a fixed order: start, then next once per progress tick, then finish, which settles
// whether the year is closed or put back. A refusal or failure on the way leaves the window open
// for another try; a completed closeout or Cancel closes it.
void WIN_EOFY() {
    using rt::ui::ControlKind;
    namespace co = exchange::closeout;
    routines::errors()->SetProcedureName("Win:EofY");
    // Set first, so that leaving by any route but a completed closeout reports Cancelled to the
    // caller.
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (!exchange::may_use("Win:EofY")) return routines::errors()->SetProcedureName();
    exchange::read_setup();
    rt::ui::Window w("End of Year File Closeout...");
    w.add(ControlKind::Prompt, "?GLO:ENDDATE:PROMPT", "Enter Ending Date of Cut Off Year:");
    int date = w.add(ControlKind::Entry, "?GLO:ENDDATE");
    const std::string picture = rt::CLIP(std::string(GLO.DATENAME));
    w.set_picture(date, picture.empty() ? "@d2" : picture);
    w.use(date, GLO.ENDDATE);
    w.add(ControlKind::String, "?STRING2", "(" + rt::CLIP(std::string(SET.DISPLAYDATENAME)) + ")");
    uint8_t save_recurring = 0, renumber = 0;
    int save_box = w.add(ControlKind::Check, "?SAVEREINVOICING", " Save Recurring Invoice Information?");
    w.use(save_box, save_recurring);
    int renumber_box = w.add(ControlKind::Check, "?STARTNEWINVOICENUMBERS", " Start New Invoice Number?");
    w.use(renumber_box, renumber);
    int number_prompt = w.add(ControlKind::Prompt, "?GLO:INVOICENO:PROMPT", "New Starting Invoice #:");
    int number = w.add(ControlKind::Entry, "?GLO:INVOICENO");
    w.set_picture(number, "@n08");
    w.use(number, GLO.INVOICENO);
    int ok = w.add(ControlKind::Button, "?OKBUTTON", "Ok");
    w.set_tip(ok, "Ok...");
    int cancel = w.add(ControlKind::Button, "?CANCELBUTTON", "&Cancel");
    w.set_tip(cancel, "Cancel Backup...");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    int help_button = w.add(ControlKind::Button, "?HELPBUTTON", "&Help");
    w.set_tip(help_button, "Help...");
    if (SET.COLOR) w.set_background(0, SET.COLOR);
    help::tagHTMLHelp help;
    help.Init("qvxman.chm");
    // Cleared before the window opens, so a date or number left in these globals does not appear
    // as this closeout's entry.
    GLO.ENDDATE = 0;
    GLO.INVOICENO = 0;
    w.open();
    rt::MESSAGE("WARNING - Please make sure all tables and network connections are closed.", "Excuse me...",
                rt::Icon::Asterisk);
    // The starting number can be entered only while renumbering is ticked; called once before the
    // loop and again after events, since the box may have changed.
    auto tie = [&] {
        w.set_disabled(number_prompt, !renumber);
        w.set_disabled(number, !renumber);
    };
    tie();
    while (w.accept()) {
        if (w.event() == rt::Event::Accepted) {
            const int f = w.field();
            // Must come before the tests below: they read the variables bound to the controls with
            // use().
            w.update();
            if (f == renumber_box && renumber) w.select(number);
            if (f == ok) {
                co::Options o;
                o.end_date = GLO.ENDDATE;
                o.renumber = renumber;
                o.first_number = GLO.INVOICENO;
                o.save_recurring = save_recurring;
                if (std::string why = co::check(o); !why.empty()) {
                    rt::MESSAGE(why, "End of Year File Closeout...", rt::Icon::Exclamation);
                    // The field to correct is picked from the wording: a reason containing "date"
                    // in lower case selects the date, any other the invoice number. Rewording a
                    // text in check() can therefore move the focus.
                    w.select(why.find("date") != std::string::npos ? date : number);
                    continue;
                }
                // Recurring invoices not saved end with their year: asked, as nothing brings them back
                // but the archive.
                if (!save_recurring) {
                    // With no such invoices the question is skipped. Otherwise button 2, No, is
                    // the default, and only an explicit Yes (1) goes on.
                    if (const int n = co::recurring_in_year(o); n > 0) {
                        const std::string what = n == 1 ? "1 recurring invoice is" : std::to_string(n) + " recurring invoices are";
                        if (rt::MESSAGE(what + " dated on or before the cut-off date. Without \"Save Recurring Invoice "
                                               "Information?\" " + (n == 1 ? "it is" : "they are") +
                                            " closed out with the year and " + std::string(n == 1 ? "renews" : "renew") + " no more. Close " + (n == 1 ? "it" : "them") + " out?",
                                        "End of Year File Closeout...", rt::Icon::Question, "&Yes|&No", 2) != 1) {
                            w.select(save_box);
                            continue;
                        }
                    }
                }
                // Every file changes: no other station may have the folder open meanwhile.
                auto alone = routines::stations::take_folder("year-end closeout", "Excuse me...");
                // Held to the end of this branch, so it covers the archive, the steps and any
                // putting back by finish().
                if (!alone) continue;
                GLO.STARTDATE = 0;  // the whole of the time before the cut-off, whatever ran before
                // The two choices packed as bits: 2 for saving recurring invoices, 1 for
                // renumbering. Both ticked give 3, neither gives 0.
                GLO.TESTDATA = uint8_t((save_recurring ? 2 : 0) + (renumber ? 1 : 0));
                std::string error;
                co::Run run(o);
                w.set_wait_cursor(true);
                // A code here means nothing was changed, so the steps and finish() are skipped and
                // the error is shown directly.
                int code = run.start(error);  // the archive, read back
                w.set_wait_cursor(false);
                if (!code) {
                    // One step a tick; "Cancel" stops the closeout and puts the year back.
                    exchange::run_progress(
                        "Processing Records", co::step_texts().front(), [&] { return run.next(); },
                        [&] { return int(run.done() * 100 / co::step_texts().size()); });
                    // Needed however the progress ended: after a failed or stopped run, this call
                    // puts the archive back and supplies the code.
                    code = run.finish(error);
                }
                if (code) {
                    rt::MESSAGE("Error: " + std::to_string(code) + "|" + error);
                    continue;
                }
                // Said, so the clerk knows the long run is over and where the year went.
                const std::string day = rt::trim(rt::FORMAT(double(o.end_date), picture.empty() ? "@d2" : picture));
                // Every archive of the year stays: the clerk is told which one holds this closeout's.
                std::vector<std::string> earlier;
                // The list also holds the archive just written, so that one is left out by name.
                for (const auto& a : co::archives_of_year(o.end_date))
                    if (a != run.archive()) earlier.push_back(a);
                std::string text = "The year ending " + day + " is closed out. Its data files are kept in the archive " +
                                   run.archive();
                if (!earlier.empty()) {
                    std::string names;
                    // Three names read "A, B and C". The first position is tested before the last,
                    // so a single name gets no "and".
                    for (size_t i = 0; i < earlier.size(); ++i)
                        names += (i == 0 ? "" : i + 1 == earlier.size() ? " and " : ", ") + earlier[i];
                    text += "; those of the earlier closeout" + std::string(earlier.size() > 1 ? "s" : "") + " of " +
                            std::to_string(rt::YEAR(o.end_date)) + " are in " + names;
                }
                rt::MESSAGE(text + ".", "Excuse me...", rt::Icon::Asterisk);
                GLOBALRESPONSE = abc::Response::Completed;
                w.close();
            } else if (f == cancel) {
                w.close();
            } else if (f == help_button) {
                help.ShowTopic("idh_eofy");
            }
        }
        // An accepted OK or Cancel may have closed the window, and its controls are then left
        // alone.
        if (w.is_open()) tie();
    }
    // Reached however the window was closed, so the choices of this closeout do not linger in the
    // globals for later procedures.
    GLO.ENDDATE = 0;
    GLO.TESTDATA = 0;
    GLO.INVOICENO = 0;
    help.Kill();
    routines::errors()->SetProcedureName();
}
