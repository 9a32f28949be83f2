#pragma once
// The query builder: filter rows (column, operator, value, connector) turned into one condition,
// SQL or a view-filter expression. Each operator is a template with placeholders ("[COL]",
// "[VAL]", "[V1]", "[V2]", "[MV]", "[MV,pic]", "[PIC,pic]", "[APP_PIC]").
//
// No value typed by a user becomes part of the condition's text. In SQL each value is a "?"
// bound to an entry of SQLFILTERVALUES, in order; a pattern (LIKE) binds the whole pattern with
// the value's own "%", "_" and "\" escaped. In a filter expression each value is one complete
// literal: a quoted text with its quotes doubled, or a number that was checked to be one. A
// value that is not a number for a number column, or a condition longer than the text holds,
// builds nothing: GENERATEFILTER answers 0 and INVALIDVALUE says why.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FILTERQ_ENTRY {
    std::string COLUMN;      // 25
    std::string OPERATOR;    // 25
    std::string VALUE;       // 128
    std::string CONNECTION;  // 25
};
struct COLFILTERQ_ENTRY {
    std::string COLNAME;      // 25
    std::string COLNAME_SQL;  // the column in the built text
    int32_t COLDATATYPE = 0;  // 4 date, 5 time, 18 string, else a number
    std::string COLPICTURE;   // 25
    uint8_t CASESENSITIVE = 0;
};
struct COLOPEQ_ENTRY {
    std::string OPERATORUSER;  // 25
    std::string OPERATOR;      // 100: the template
};
struct COLOPEEXQ_ENTRY {
    int32_t COLDATATYPE = 0;
    std::string OPERATORUSER;
    std::string OPERATOR;
};
// A value bound to one "?" of an SQL condition.
struct BOUNDVALUE {
    std::string TEXT;
    bool NUMBER = false;
    bool operator==(const BOUNDVALUE&) const = default;
};

// An operator table as it is loaded: plain entries have type 0.
struct TDEFAULTOPE_ENTRY {
    int32_t TYPE;
    const char* NAME;
    const char* TEMPLATE;
};
struct TDEFAULTOPE {
    bool TYPED;
    std::vector<TDEFAULTOPE_ENTRY> ENTRIES;
};
const TDEFAULTOPE& DEFAULTOPESQL();
const TDEFAULTOPE& DEFAULTOPEFILTER();
const TDEFAULTOPE& DEFAULTOPEEXSQL();
const TDEFAULTOPE& DEFAULTOPEEXFILTER();

namespace utilclasses {
inline constexpr int32_t kTypeDate = 4, kTypeTime = 5, kTypeString = 18;
}

class CFILTERBASE {
public:
    CFILTERBASE();
    virtual ~CFILTERBASE() = default;
    CFILTERBASE(const CFILTERBASE&) = delete;
    CFILTERBASE& operator=(const CFILTERBASE&) = delete;

    std::unique_ptr<std::vector<FILTERQ_ENTRY>> FILTERQ;
    std::unique_ptr<std::vector<COLFILTERQ_ENTRY>> COLFILTERQ;
    std::vector<COLOPEQ_ENTRY>* COLOPEQREF = nullptr;
    std::vector<COLOPEEXQ_ENTRY>* COLOPEEXQREF = nullptr;
    std::string USERID, APPID, PROCID, QUERYNAME;
    uint8_t SAVED = 0;
    uint8_t ISNEW = 1;
    uint8_t USESQL = 0;
    uint8_t COPYTOCB = 0;
    std::string SQLFILTERSTR;
    std::vector<BOUNDVALUE> SQLFILTERVALUES;  // SQL: the values of the "?"s, in order
    std::string INVALIDVALUE;                 // why the last GENERATEFILTER built nothing

    virtual uint8_t GENERATEFILTER();
    // The values as literals separated by commas ("'SMITH','JONES'").
    virtual std::string GENERATESET(std::string_view values, int32_t type, std::string_view picture = {});
    // The condition of the row, column and operator given (what the current entries hold).
    virtual std::string PARSEANDREPLACE(const FILTERQ_ENTRY& row, const COLFILTERQ_ENTRY& column,
                                        const COLOPEQ_ENTRY& op);
    virtual void RESET();
    virtual void SAVE(std::string_view) {}
    virtual void SAVEAS(std::string_view) {}
    virtual void SETCASESENSITIVE(uint8_t flag);
    virtual uint8_t LOAD() { return 0; }

    static constexpr size_t kTextLimit = 1024;

protected:
    struct Work;
    // The row's condition, its values appended to binds; "" with INVALIDVALUE set for a bad value.
    std::string condition(const FILTERQ_ENTRY& row, const COLFILTERQ_ENTRY& column, const COLOPEQ_ENTRY& op,
                          std::vector<BOUNDVALUE>& binds);
    // The set's tokens as value marks of the work text.
    std::string set_marks(Work& w, std::string_view values, int32_t type, std::string_view picture, bool upper);
    // The column whose row is being built (GENERATESET reads its picture).
    std::optional<COLFILTERQ_ENTRY> current_column_;
};
