/*
 * Runs a label report from a LabelMember: it asks for the first position and the copies, reads the
 * report setup, finds the sheet size, builds a Listing and hands it to run(). The rows are either
 * the member's own tagged records or, for a pointer list, the lines of each tagged record. The
 * layout is made once, before the first row; its cells read their values later, after the member's
 * row function has filled them. GLO, SER and the tag record TF_ are process-wide state that the
 * run sets, so the prompt must come before its answers are copied.
 */
#include "reports/labels/label_run.h"

#include <algorithm>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/prompts.h"
#include "data/tags/tag_files.h"
#include "platform/rt/strings.h"
#include "reports/frame/rows.h"
#include "data/tags/tag_user.h"
#include "platform/rt/file/view.h"

namespace reports::labels {

using namespace listing;
namespace fs = rt::file;

// Both the spelling and the order count: label_size() compares the whole name with the setting,
// and a size's position here is the index into the members' layout tables.
const std::vector<LabelSize>& label_sizes() {
    static const std::vector<LabelSize> sizes = {
        {"Avery 4144 Dot Matrix - 2.5\"", 2500, 1000, false, false},
        {"Avery 8160 Laser/InkJet - 2.625\"", 2750, 1000, false},
        {"Avery 8161 Laser/InkJet - 4\"", 4115, 1000, false},
        {"Avery J8163 Laser/InkJet - 99.1mm", 4000, 1500, false},
        {"Avery 8163 Laser/InkJet - 2 x 4\"", 4115, 2000, true},
        {"Avery 8164 Laser/InkJet - 3 1/3 x 4\"", 4115, 3313, true},
        {"Avery J8165 Laser/InkJet - 99.1 x 67.7mm", 4000, 2698, true},
    };
    return sizes;
}

const LabelSize* label_size(const std::string& setting) {
    const std::string name = rt::CLIP(setting);
    for (const LabelSize& s : label_sizes())
        if (s.name == name) return &s;
    return nullptr;
}

// The place comes from the address, so the size must be an element of label_sizes() itself and not
// a copy. That is why run_labels passes *size to the member's fields, never its local shape.
int size_number(const LabelSize& size) { return int(&size - label_sizes().data()); }

LabelField field(std::function<std::string()> value, const rt::print::Font& font, int x, int y, int w, int h) {
    return LabelField{.cell = Cell{.value = [value = std::move(value)] { return Value(value()); }, .font = font},
                      .x = x, .y = y, .w = w > 0 ? w : 1 << 20, .h = h};
}

Cell text(std::function<std::string()> value, int points, int height, bool bold) {
    return Cell{.value = [value = std::move(value)] { return Value(value()); },
                .font = rt::print::Font{"Arial", double(points), bold ? rt::print::FONT::bold : rt::print::FONT::regular},
                .height = height};
}

Cell barcode(std::function<std::string()> value, const char* face, int points) {
    return Cell{.value = [value = std::move(value)] { return Value(value()); },
                .font = rt::print::Font{face, double(points), rt::print::FONT::regular}};
}

namespace {

// Record 1 holds the setup. If it cannot be fetched the settings are left blank, which matches no
// label size, so the run prints no labels.
void read_report_setup() {
    SER = {};
    SER.RECORDNO = 1;
    if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != abc::Level::Benign) SER = {}, SER.RECORDNO = 1;
}

}  // namespace

// The lines of the records a pointer list tags, tag by tag in number order.
struct TaggedLineRows {
    fs::View tags{TAGFILE_};
    std::unique_ptr<fs::View> lines;
};

std::unique_ptr<RowSource> tagged_line_rows(const LabelMember::TaggedLines& t, int32_t list, int32_t user,
                                            std::shared_ptr<TaggedLineRows>& keep) {
    const data::FileEntry* file = data::find_file(t.file);
    auto key = data::find_key(t.key);
    if (!file || !key) throw std::invalid_argument("the label run names no file or key " + t.file + " " + t.key);
    keep = std::make_shared<TaggedLineRows>();
    keep->tags.order(TF_PtrKey).range(2);
    keep->lines = std::make_unique<fs::View>(file->file());
    keep->lines->order(*key).range(1);
    TF_ = {};
    TF_.Usr = user;
    TF_.Tbl = int16_t(list);
    // A tag whose record has no line gives no label.
    return std::make_unique<NestedRows>(keep->tags, *keep->lines, [prime = t.prime, file] {
        // The record is cleared first so that nothing of the previous tag's lines is left in it
        // when prime sets the key value for this tag.
        if (file->decl->clear_record) file->decl->clear_record(file->record());
        prime(TF_.Ptr);
    });
}

int run_labels(const LabelMember& m) {
    const bool pointers = m.tagged_lines.has_value();
    auto clear_tags = [&m, pointers] {
        if (!m.tag_list) return;
        if (pointers) NEWTAG_(m.tag_list);
        else NEWTAGPOS_(m.tag_list, 1);
    };
    // Position lists are cleared by the listing itself through clears_tags, so only a pointer list
    // is cleared here. A cancelled prompt never reaches the listing, and that path clears either
    // kind on its own.
    auto finish = [&m, pointers, clear_tags] {
        if (pointers) clear_tags();
        if (m.on_close) m.on_close();
        GLO.TESTDATA = 0;
    };
    GLO.TESTDATA = m.kind;
    WIN_ASKFORCOLUMNROW();
    if (GLOBALRESPONSE == 2) {
        clear_tags();
        if (m.on_close) m.on_close();
        GLO.TESTDATA = 0;
        return 2;
    }
    // The prompt's answers are process-wide: the run keeps its own.
    const int first = GLO.ROW;
    const int copies = GLO.NOCOPIES;

    read_report_setup();
    const LabelSize* size = label_size(m.shipping ? SER.DISPLAYLABEL1TYPE : SER.DISPLAYLABELTYPE);
    // A size of the other class counts as no size: a shipping run whose setting names an address
    // size prints nothing. The members rely on this, since their tables cover only the sizes of
    // their own class.
    if (size && size->shipping != m.shipping) size = nullptr;
    // Without a size the listing still needs a shape whose width and height are not zero, because
    // across() divides by the width: 8250 / 2500 gives 3.
    const LabelSize shape = size ? *size : LabelSize{"", 2500, 1000, false, false};

    Listing l;
    l.procedure = m.procedure;
    l.progress = m.progress;
    l.primary = m.primary;
    l.key = m.key;
    l.files = m.files;
    l.device = Listing::Device::Label;
    l.captions_in_header = false;
    std::shared_ptr<TaggedLineRows> line_rows;
    if (pointers) {
        l.files.insert(l.files.begin(), {"TAGFILE_", m.tagged_lines->file});
        l.file_word = "TagFile_";
        l.rows_of = [&m, &line_rows, user = ST::GETTAGUSR()] {
            return tagged_line_rows(*m.tagged_lines, m.tag_list, user, line_rows);
        };
    } else if (m.tag_list) {
        l.filter = FilterKind::Tagged;
        l.tag_list = m.tag_list;
        l.tag_position = m.tag_position;
        l.clears_tags = true;
    }
    // A first position of 5 leaves 4 blanks, while 0 or 1 leaves none. A nonzero answer for the
    // copies applies to each record; 0 asks the member's copies_when_zero, or stays 0 if it has
    // none.
    l.labels = Labels{.across = shape.across(),
                      .width = shape.width,
                      .height = shape.height,
                      .blank = [first, blanks = shape.blanks] { return blanks ? std::max(0, first - 1) : 0; },
                      .copies = [copies, zero = m.copies_when_zero] { return copies == 0 && zero ? zero() : copies; },
                      .left = 115,
                      .top = m.top,
                      .sheet_width = 8250,
                      .sheet_height = 10000,
                      .fields = size ? m.fields(*size) : std::vector<LabelField>{}};
    l.row = m.row;
    l.sort_within = m.sort_within;
    // A size the setting does not name prints nothing for any row.
    if (!size) l.print_when = [] { return false; };
    l.on_close = finish;
    return run(l);
}

}  // namespace reports::labels
