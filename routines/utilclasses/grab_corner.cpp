#include "routines/utilclasses/grab_corner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <filesystem>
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

namespace {

// The picture's file, made once per process under a name no one can guess or plant beforehand,
// and removed when the process ends.
struct CornerFile {
    std::mutex m;
    std::string path;
    ~CornerFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

CornerFile& corner_file() {
    static CornerFile f;
    return f;
}

}  // namespace

std::string grab_corner_file() {
    CornerFile& f = corner_file();
    std::lock_guard lock(f.m);
    if (!f.path.empty()) return f.path;
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::string name = (dir / "grabcorner-XXXXXX.xpm").string();
    int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return {};
    const std::string xpm = grab_corner_xpm();
    size_t done = 0;
    while (done < xpm.size()) {
        ssize_t n = ::write(fd, xpm.data() + done, xpm.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = done == xpm.size() && ::close(fd) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return {};
    }
    f.path = name;
    return f.path;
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
