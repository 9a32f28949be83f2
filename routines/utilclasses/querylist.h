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

#include "routines/utilclasses/querybuilder.h"

namespace abc {
class INIClass;
}
namespace rt::ui {
class Window;
}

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

    // A row as stored, and back.
    static std::string row_text(const FILTERQ_ENTRY& row);
    static FILTERQ_ENTRY row_of(const std::string& text);

private:
    std::string section(const std::string& tail) const;
    // The saved names with their slot numbers (empty slots left out).
    std::vector<std::pair<int, std::string>> saved_names();
    std::unique_ptr<abc::INIClass> owned_ini_;
};
