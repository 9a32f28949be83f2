#pragma once
// The query builder with its operator tables, columns added by name, rows added by dropping
// "column;value" on the list, and complete queries saved by name in the settings store:
//
//   section A_P_QUERIES: ENTRIES (name slots ever used), ENTRY_n (name n, empty once deleted)
//   section A_P_<name>:  ENTRIES (rows), ENTRY_n (column,operator,value,connector; a field
//                        holding a comma between "[" and "]")
//
// Saving asks for a name in the "Query Name" window; loading offers the saved names in the
// "Query List" window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/ui/listformat.h"
#include "routines/utilclasses/querybuilder.h"

namespace abc {
class INIClass;
}
namespace rt::ui {
class Window;
}

// An editor of one column of a list, shown over the edited row (edit in place): an entry.
class EDITCLASS {
public:
    virtual ~EDITCLASS();
    int32_t FEQ = 0;                 // the editor's control (0 until created)
    std::string* USEVAR = nullptr;   // the edit buffer it shows and sets
    int32_t LISTBOXFEQ = 0;
    uint8_t READONLY = 0;
    int32_t FIELDNO = 0;             // the list column
    uint8_t REQ = 0;
    rt::ui::Window* W = nullptr;

    virtual void CREATECONTROL();
    virtual void INIT(rt::ui::Window& window, int32_t list, int32_t column, std::string& var);
    virtual void KILL();
    virtual void SETALERTS();
    virtual void SETREADONLY(uint8_t on);
    // Shows the editor over a row of the list (0 hides it).
    void SHOWAT(int32_t row);

protected:
    virtual std::string name() const { return "?EIP:" + std::to_string(FIELDNO); }
};
class EDITENTRYCLASS : public EDITCLASS {};
// A drop list of fixed choices.
class EDITDROPLISTCLASS : public EDITCLASS {
public:
    void CREATECONTROL() override;
    void SETALERTS() override;
    virtual std::vector<std::string> CHOICES() const { return {}; }
};
// The column names, the operators and the connectors, each from its queue.
class TCOLEDITCLASS : public EDITDROPLISTCLASS {
public:
    std::vector<std::string>* COLQ = nullptr;
    void SETALERTS() override;
    std::vector<std::string> CHOICES() const override { return COLQ ? *COLQ : std::vector<std::string>{}; }
};
class TCOLOPECLASS : public EDITDROPLISTCLASS {
public:
    std::vector<COLOPEQ_ENTRY>* COLOPEQ = nullptr;
    void CREATECONTROL() override;
    void SETALERTS() override;
    std::vector<std::string> CHOICES() const override;
};
class TCONNEDITCLASS : public EDITDROPLISTCLASS {
public:
    std::vector<std::string>* CONNOPEQ = nullptr;
    void SETALERTS() override;
    std::vector<std::string> CHOICES() const override { return CONNOPEQ ? *CONNOPEQ : std::vector<std::string>{}; }
};

class IFILTER {
public:
    virtual ~IFILTER() = default;
    virtual void ADDCOL(const std::string& name, const std::string& name_in_text, int32_t type,
                        const std::string& picture, uint8_t case_sensitive) = 0;
    virtual std::string GETFILTER() = 0;
    virtual void SAVE(std::string_view) = 0;
    virtual void SAVEAS(std::string_view) = 0;
    virtual uint8_t LOAD() = 0;
};

class CFILTERLIST : public CFILTERBASE, public IFILTER {
public:
    CFILTERLIST();
    ~CFILTERLIST() override;

    std::string COLEDITVAR, COLOPEVAR, COLVALUEVAR, CONEDITVAR;
    std::string DEFAULTOPEONDROP;
    abc::INIClass* INIMGR = nullptr;
    uint8_t DISPOSEINI = 0;
    std::string APPNAME, PROCNAME, CURRENTQUERY;
    int32_t LISTCTRL = 0;
    std::unique_ptr<std::vector<std::string>> COLQ;
    std::unique_ptr<std::vector<std::string>> CONNECTOPEQ;
    std::unique_ptr<std::vector<COLOPEQ_ENTRY>> COLOPEQ;
    std::unique_ptr<std::vector<COLOPEEXQ_ENTRY>> COLOPEEXQ;
    int32_t CONNECTOPE = 0, COLUMNOPE = 0, VALUEENTRY = 0;
    rt::ui::Window* W = nullptr;

    void INIT(int32_t list_control, rt::ui::Window& window);
    uint8_t INITINI(const std::string& name, int32_t storage);
    void INITINI(abc::INIClass& settings);
    void FILLCONNECTOPE();
    void FILLCOLOPE(const TDEFAULTOPE& table);
    void FILLCOLOPEEX(const TDEFAULTOPE& table);

    // IFILTER
    void ADDCOL(const std::string& name, const std::string& name_in_text, int32_t type, const std::string& picture,
                uint8_t case_sensitive) override;
    std::string GETFILTER() override;
    void SAVE(std::string_view) override { SAVE(); }
    void SAVEAS(std::string_view) override { SAVEAS(); }
    uint8_t LOAD() override;

    void RESET() override;
    virtual void SAVE();
    virtual void SAVEAS();
    virtual void ASKQUERYNAME();
    // "column;value" dropped on the list.
    virtual uint8_t ONDROP(const std::string& text);
    // Rows as the list edits them: a new last row (the one before stops ending the query), a
    // cancelled new row (the query ends again), a deleted row (the last one's end carried over).
    void BEGININSERT();
    void CANCELINSERT();
    void DELETEROW(size_t index);

    // The list's events (the handlers registered by REGISTEREVENTS); 0: the event goes on.
    void REGISTEREVENTS();
    uint8_t TAKEEVENT();
    virtual uint8_t ONALERTKEY();
    virtual uint8_t ONPREALERTKEY() { return 0; }
    virtual uint8_t ONACCEPTED();
    // Rows edited in place: new rows until one ends the query, or the chosen row.
    void INSERTLOOP();
    void EDITROW(size_t index);
    // The edit-in-place run over one row (request 1 insert, 2 change): 1 completed, 2 cancelled.
    int RUNEIP(int request, size_t index);

    TCOLEDITCLASS COLEDITCLASS;
    TCOLOPECLASS COLOPECLASS;
    EDITENTRYCLASS COLVALUECLASS;
    TCONNEDITCLASS CONEDITCLASS;

    // The list shows FILTERQ again (after the caller changed it).
    void SHOWROWS();

    // A row as stored, and back.
    static std::string row_text(const FILTERQ_ENTRY& row);
    static FILTERQ_ENTRY row_of(const std::string& text);

private:
    std::string section(const std::string& tail) const;
    rt::ui::Queue rows_;
    bool registered_ = false;
    // The saved names with their slot numbers (empty slots left out).
    std::vector<std::pair<int, std::string>> saved_names();
    std::unique_ptr<abc::INIClass> owned_ini_;
};
