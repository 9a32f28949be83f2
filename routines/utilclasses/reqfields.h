#pragma once
// The window's required controls with the prompt in front of each: checked when they are
// accepted and all at once on request; a missing value is explained by a message built from a
// template ("@PROMPT", "@MSG", "@TIP", "@FIELD") or by a text given for that control.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt::ui {
class Window;
}

struct REQFLD_ENTRY {
    int32_t FEQ = 0;
    std::string PROMPT, MSG, TIP, FLDNAME;
};
struct REQFLDTEXT_ENTRY {
    int32_t FEQ = 0;
    std::string TITLE, TEXT;
};

class REQFLDCLASS {
public:
    std::unique_ptr<std::vector<REQFLD_ENTRY>> REQFLDQ;
    std::unique_ptr<std::vector<REQFLDTEXT_ENTRY>> REQFLDTEXTQ;
    std::string TITLE, TEXT;
    uint8_t VALIDATEONFIELDACCEPT = 0;
    int32_t WIZARDSHEET = 0;
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window, const std::string& text, const std::string& caption, uint8_t validate);
    void KILL();
    void ADDFIELD(int32_t control, const std::string& text, const std::string& caption);
    void ADDFIELD(int32_t control, const std::string& prompt, const std::string& msg, const std::string& tip,
                  const std::string& field_name, uint8_t add);
    void REMOVEFIELD(int32_t control);
    void REGISTERWIZARD(int32_t sheet) { WIZARDSHEET = sheet; }
    void TAKEACCEPTED();
    void TAKESELECTED() {}
    // 0 when every required control has a value, else the first without one (focused, told).
    int32_t INCOMPLETE(int32_t visible_only);

private:
    REQFLD_ENTRY* entry(int32_t feq);
    void tell(const REQFLD_ENTRY& e);
    bool not_initialised();
};
