#pragma once
// Two report controls side by side on one line kept from printing over each other: before a
// line prints, both go back to their designed places and, when the left text (plus a gap of
// 72 thousandths) would run into the right control, the overlap is taken from the control of the
// pair that is not the primary one.
#include <cstdint>
#include <memory>
#include <vector>

namespace rt::print {
class Control;
class Report;
}  // namespace rt::print

struct RPTFLDPAIR {
    rt::print::Control* PRIMARYFEQ = nullptr;
    rt::print::Control* LFEQ = nullptr;
    int32_t LXPOS = 0, LYPOS = 0, LHEIGHT = 0, LWIDTH = 0, LNOWIDTH = 0, LJUSTIFICATION = 0;
    rt::print::Control* RFEQ = nullptr;
    int32_t RXPOS = 0, RYPOS = 0, RHEIGHT = 0, RWIDTH = 0, RNOWIDTH = 0, RJUSTIFICATION = 0;
};

class RPTFLDOVRCLASS {
public:
    rt::print::Report* REPORT = nullptr;
    std::unique_ptr<std::vector<RPTFLDPAIR>> RPTFLDPAIRQ;

    void INIT(rt::print::Report& report);
    void KILL() { RPTFLDPAIRQ.reset(); }
    void ADDPAIR(rt::print::Control& first, rt::print::Control& second, rt::print::Control* primary);
    void RESIZE();
    void RESIZE(rt::print::Control& primary);
    static void SAVEJUSTIFICATION(const rt::print::Control& control, int32_t& code);
    static void SETJUSTIFICATION(rt::print::Control& control, int32_t code);

    static constexpr int32_t kGap = 72;
};
