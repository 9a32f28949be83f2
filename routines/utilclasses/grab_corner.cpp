#include "routines/utilclasses/grab_corner.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace utilclasses {

std::string grab_corner_xpm() {
    constexpr int n = GRABCORNERCLASS::kSize;
    std::vector<std::string> px(n, std::string(n, '.'));
    auto line = [&](int e, char colour) {
        // From (n - e, n) with extent (e, -e); the end points fall just outside the picture.
        for (int k = 0; k <= e; ++k) {
            int x = n - e + k, y = n - k;
            if (x >= 0 && x < n && y >= 0 && y < n) px[y][x] = colour;
        }
    };
    int e = 13;
    for (int band = 0; band < 3; ++band) {
        line(e, 'w');
        for (int i = 0; i < 2; ++i) line(--e, 's');
        e -= 2;
    }
    std::string out = "/* XPM */\nstatic char *grip[] = {\n\"20 20 3 1\",\n\". c None\",\n\"w c #FFFFFF\",\n\"s c #A0A0A0\",\n";
    for (int y = 0; y < n; ++y) out += "\"" + px[y] + "\"" + (y + 1 < n ? ",\n" : "\n");
    return out + "};\n";
}

std::string grab_corner_file() {
    static std::mutex m;
    static std::string path;
    std::lock_guard lock(m);
    if (!path.empty()) return path;
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    // One per user and process: written whole before anyone shows it.
    std::string file = (dir / ("grabcorner-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) + ".xpm")).string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << grab_corner_xpm();
        if (!out.flush()) return {};
    }
    path = file;
    return path;
}

}  // namespace utilclasses

void GRABCORNERCLASS::INIT(rt::ui::Window& window) {
    W = &window;
    FEQ = window.add(rt::ui::ControlKind::Image, "?GRABCORNER");
    if (auto* c = window.edit(FEQ)) c->corner = true;
    window.hide(FEQ);
    window.set_text(FEQ, utilclasses::grab_corner_file());
    TAKERESIZE();
    window.unhide(FEQ);
}

void GRABCORNERCLASS::TAKERESIZE() {
    if (!W || !FEQ) return;
    // The grip keeps its 20 by 20 pixels, whatever size the window takes; the presenter keeps it
    // in the corner (only it knows the window's size in pixels).
    if (auto* c = W->edit(FEQ)) {
        c->width = kSize;
        c->height = kSize;
    }
    W->display(FEQ);
}
