#pragma once
// Message boxes of fixed kinds, a builder that appends one condition to a filter expression, and
// enabling controls that depend on a value.
//
// ADDTOFILTER takes its bounds as literals of the filter language: a quoted text ('NY', quotes
// inside doubled) or a number. A bound that is anything else would become part of the
// expression, so the call refuses it, leaves the filter as it was and answers false.
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::ui {
class Window;
}

class VSGENUTILCLASS {
public:
    static void MSGINFO(const std::string& text, const std::string& caption);
    static void MSGERROR(const std::string& text, const std::string& caption);
    static int32_t MSGYN(const std::string& text, const std::string& caption);
    static int32_t MSGWARN(const std::string& text, const std::string& caption);
    static void MSGDEBUG(const std::string& text);
    static std::string MSG(const std::string& text, const std::string& caption, int32_t kind);

    static bool ADDTOFILTER(std::string& filter, std::string_view field, std::string_view low,
                            std::string_view high, std::string_view type = {});

    // value: the text of the value ("" and "0" are not set); target: its variable's text.
    static void RELIES(rt::ui::Window& window, std::string_view value, std::string& target, int32_t control,
                       std::string_view default_text);
    static void RELIESRANGE(rt::ui::Window& window, std::string_view value, int32_t first, int32_t last);
};
