#pragma once
// Printer settings, the page list, and what reports do with a finished page list: preview it,
// number its pages, repeat it for copies, print it, or write it as a PDF. The output itself
// (printer, PDF, previewer window) is done by a backend that the program installs
// (platform/printout); without one, printing and PDF report an error and preview answers 0.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rt::print {

// Page-file names, one per page, in print order. The same name may appear more than once
// (copies made by HANDLECOPIES).
using PageList = std::vector<std::string>;

inline constexpr int Portrait = 0;
inline constexpr int Landscape = 1;

struct PrinterSettings {
    std::string device;        // printer (queue) name; "" = the system's default printer
    int copies = 1;
    bool collate = false;
    int paper = 1;             // Windows paper number (paper.h)
    int orientation = Portrait;
    bool print_to_file = false;
    std::string file_name;     // with print_to_file: the file the output goes to (a PDF)
    bool operator==(const PrinterSettings&) const = default;
};

// The printer of the calling thread. Each thread starts from the process-wide default, so a
// report that changes device or copies for its run never redirects another thread's report.
PrinterSettings& PRINTER();
PrinterSettings default_printer();
void set_default_printer(const PrinterSettings& s);

// Printer properties SUPPORTED can be asked about.
namespace PROPPRINT {
inline constexpr int Copies = 1;
inline constexpr int Collate = 2;
inline constexpr int Paper = 3;
}  // namespace PROPPRINT

struct PrinterInfo {
    std::string name;
    std::string location;
    std::string description;
    bool is_default = false;
};

struct PrintResult {
    bool ok = false;
    std::string error;   // why it failed
    std::string output;  // the file written when printing went to a file
};

// What the program installs to produce output.
struct OutputBackend {
    std::function<PrintResult(const PageList&, const std::string& path)> write_pdf;
    std::function<PrintResult(const PageList&, const PrinterSettings&, const std::string& title)> print;
    std::function<std::vector<PrinterInfo>()> printers;
    std::function<bool(const std::string& device, int property)> supported;
};
void set_output_backend(OutputBackend b);

struct PreviewRequest {
    PageList pages;
    int zoom = 100;
    std::string title;
};
// Answers PRINTPREVIEW: 1 = print, anything else = closed. The Qt side shows the previewer;
// tests answer as a person would.
using PreviewHandler = std::function<int(const PreviewRequest&)>;
void set_preview_handler(PreviewHandler h);

// For tests and batch runs: while it lives, every preview is answered with `answer` (1 print,
// 0 close) and kept in `seen`; the handler before it comes back when it ends.
class ScriptedPreview {
public:
    explicit ScriptedPreview(int answer);
    ~ScriptedPreview();
    ScriptedPreview(const ScriptedPreview&) = delete;
    ScriptedPreview& operator=(const ScriptedPreview&) = delete;
    int answer;
    std::vector<PreviewRequest> seen;

private:
    PreviewHandler previous_;
};

// Shows the pages; returns 1 when the user asks to print them.
int PRINTPREVIEW(const PageList& pages, int zoom = 100, const std::string& title = {});
// Writes the page count over "?PP?" on every page of the list.
void ASSGNPGOFPG(const PageList& pages);
// Makes printing the list give that many sets: appends the list copies-1 times unless the
// printer makes the copies itself (copies supported and no collation). When it appends, the
// thread's printer copies become 1 so that the sets are not multiplied again.
void HANDLECOPIES(PageList& pages, int copies);
// 1 when the thread's printer supports the property.
int SUPPORTED(int property);

// Sends the pages to the thread's printer as one job.
PrintResult print_pages(const PageList& pages, const std::string& title = {});
// Writes the pages, in order, as one PDF file (text stays text, images embedded). The file
// appears complete or not at all.
PrintResult write_pdf(const PageList& pages, const std::string& path);
// Installed printers, the default one marked.
std::vector<PrinterInfo> printers();

// A new, empty page file with a name no other thread or run uses, in this process's private
// folder for page files.
std::string make_page_file_name(int page);
// The same, written with its content at once; "" when it cannot be written.
std::string make_page_file(int page, std::string content);
// Deletes page files (names that are not page files of this process are left alone).
void remove_page_files(const PageList& pages);
// Pages made by make_page_file stay in memory while all of them together fit the budget
// (kPageMemoryBudget unless set); past it they go to one spool file of the process. Every
// reader goes through these.
bool read_page(const std::string& name, std::string& content);
bool page_exists(const std::string& name);
void remove_page(const std::string& name);
void remove_pages(const std::vector<std::string>& names);  // under one lock
// The number the engine knows a page by that make_page_file kept (in memory or in the spool
// file), 0 for any other name: a long report keeps these rather than its pages' names.
long kept_page_key(const std::string& name);
void remove_kept_pages(const std::vector<long>& keys);  // under one lock
// 16 MB: some 5,000 pages of a listing, so a report of ordinary length is read back from
// memory, while a long run (a million customers' listing, tens of thousands of statements)
// holds the same memory from a few thousand pages on, whatever its length: the spool file
// takes the rest, read back as the pages go out.
inline constexpr size_t kPageMemoryBudget = size_t(16) << 20;
void set_page_memory_budget(size_t bytes);
// True when a page made now would go to the spool file: the memory budget is taken.
bool page_memory_full();
// The private folder page files are written to.
std::string page_folder();

}  // namespace rt::print
