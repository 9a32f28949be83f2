#pragma once
// Completes an entry while the person types: the first candidate of a list, or the first record
// of a data file in key order, that begins with the typed text is shown with the completed part
// selected; on acceptance the entry can be made to hold such a value.
//
// The window reports each key stroke in the entry as a new selection (its variable and caret
// updated); TAKEEVENT takes it from there. Each object keeps its own last completed text.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rt/file/file.h"

namespace abc {
class FileManager;
}
namespace rt::ui {
class Window;
}

class ENTRYCOMPLETIONCLASS {
public:
    virtual ~ENTRYCOMPLETIONCLASS() = default;

    uint8_t MODE = 0;                  // 1 data file, 0 list
    std::string* USEFIELD = nullptr;   // the entry's variable
    std::string* FROMFIELD = nullptr;  // the key field in the file's record buffer
    int32_t ENTRYFIELD = 0;
    const std::vector<std::string>* Q = nullptr;
    uint8_t ECON = 0, MUSTVALIDATE = 0, WINDOWAUTODISPLAY = 0;
    abc::FileManager* FILEMGR = nullptr;
    const rt::file::Key* FILEKEY = nullptr;
    rt::ui::Window* W = nullptr;
    std::string LASTCOMPLETED;

    void INIT(rt::ui::Window& window, std::string& entry_variable, int32_t entry, std::string& key_field,
              uint8_t must_validate, abc::FileManager& file, const rt::file::Key& key);
    void INIT(rt::ui::Window& window, std::string& entry_variable, int32_t entry, const std::vector<std::string>& list,
              uint8_t must_validate);
    void KILL() {}
    virtual void TAKEEVENT();
    virtual void TAKEACCEPTED();
    virtual void TAKENEWSELECTION();
    virtual void TAKENEWSELECTION(int32_t control);
    virtual uint8_t KEYVALID();
    // The position of the first candidate the text begins or matches (1 in file mode), 0 if none.
    int32_t GETQUEUEMATCH(const std::string& text);

private:
    std::string candidate_;  // what the last match found
};
