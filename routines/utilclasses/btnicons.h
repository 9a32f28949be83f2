#pragma once
// Button captions and icons restyled from a table: a comma-delimited file of caption, icon and
// new caption per line, or a list. "<BLANK>" removes the icon or caption; a blank field leaves it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt::ui {
class Window;
}

struct TBTNQ_ENTRY {
    std::string BTNTEXT, ICON, NEWBTNTEXT;
};
using TBTNQ = std::vector<TBTNQ_ENTRY>;

class VSBTNICNMGRCLASS {
public:
    uint8_t ACTIVE = 0;
    std::string PATH;
    std::unique_ptr<TBTNQ> BTNQ;
    rt::ui::Window* W = nullptr;  // the window; the current one when not set

    void INIT(const std::string& file_name);
    void COPYQ(const TBTNQ& list);
    void SETPATH(const std::string& folder) { PATH = folder; }
    void CHECKBUTTONS();
    void CHECKBUTTON(int32_t control, const std::string& caption);
    void ASSIGN(int32_t control, const TBTNQ_ENTRY& entry);
    void KILL();

    // The runtime's name of a built-in icon written ICON:name ("ICON:SAVE" gives "ICON:Save");
    // the text itself for any other.
    static std::string builtin_icon(const std::string& text);
};
