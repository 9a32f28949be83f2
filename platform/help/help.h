#pragma once
// Context help. A window holds one help object while it is open:
//
//   help::tagHTMLHelp hlp;
//   hlp.Init("qvxman.chm", 123);               // at the end of the window's Init
//   hlp.SetTopic("idh_winaskforday.htm");       // on the Help button (or on a change of tab)
//   hlp.ShowTopic();                            // shows the topic last set
//   hlp.Kill();                                 // in the window's Kill
//
// Topics are HTML pages in the help folder: $APP_HELP_DIR when set, else "help" in the working
// directory. A page that is there opens with the desktop's opener; otherwise the person is told
// plainly that help is not installed. A topic is a plain file name: one that names another
// folder is never opened.
#include <string>
#include <string_view>

namespace help {

// The folder topics are read from.
std::string help_folder();

// The page of a topic, "" when the topic is no plain page name.
std::string topic_path(std::string_view topic);

enum class Shown { Opened, NotInstalled, PageMissing, OpenFailed };

class tagHTMLHelp {
public:
    tagHTMLHelp() = default;
    ~tagHTMLHelp() { Kill(); }
    tagHTMLHelp(const tagHTMLHelp&) = delete;
    tagHTMLHelp& operator=(const tagHTMLHelp&) = delete;

    // The help file's name and the flags are accepted for the callers' sake.
    void Init(std::string_view help_file, int flags = 0);
    void SetTopic(std::string_view topic);
    // Shows the topic given, or with omitted the one last set, and says what came of it.
    Shown ShowTopic(std::string_view topic = {}, bool omitted = true);
    void Kill();

    const std::string& Topic() const { return topic_; }
    bool Live() const { return live_; }

private:
    std::string topic_;
    bool live_ = false;
};

}  // namespace help
