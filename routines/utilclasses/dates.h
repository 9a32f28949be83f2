#pragma once
// Calendar questions about the system's day numbers (1 January 1801 is 4; the day number modulo
// 7 is the day of the week, 0 Sunday) and moments made of a date and a time (the date plus the
// time divided by 8,640,000). Every VSDATECLASS method taking a date, except FORMATDATE and
// WEEKOFMONTHMETRIC, reads a date of 0 as today.
#include <cstdint>
#include <string>
#include <string_view>

class VSDATECLASS {
public:
    static std::string FORMATDATE(int32_t date, std::string_view picture);
    static std::string DOWASFULLTEXT(int32_t date);
    static std::string DOWASTEXT(int32_t date);
    static std::string MONTHASFULLTEXT(int32_t date);
    static std::string MONTHASTEXT(int32_t date);
    static int32_t DAYOFWEEK(int32_t date);
    static int32_t DAYOFWEEKSTD(int32_t date);
    static int32_t DAYOFYEAR(int32_t date);
    static int32_t WEEKOFYEAR(int32_t date);
    static int32_t WEEKOFMONTHMETRIC(int32_t date);
    static int32_t WEEKOFMONTH(int32_t date);
    static int32_t FIRSTDAYOFWEEK(int32_t date);
    static int32_t LASTDAYOFWEEK(int32_t date);
    static int32_t FIRSTDAYOFMONTH(int32_t date);
    static int32_t LASTDAYOFMONTH(int32_t date);
    static int32_t DAYSINMONTH(int32_t date);
    static int32_t ISLEAPYEAR(int32_t date);
    static int32_t ISWEEKEND(int32_t date);
    static int32_t ISWEEKDAY(int32_t date);
};

class VSDATETIMECLASS {
public:
    static constexpr double kDay = 8640000.0;  // hundredths of a second in a day

    static std::string FORMATTIME(int32_t time, std::string_view picture);
    static double ASREAL(int32_t date, int32_t time);
    static int32_t GETDATE(double moment);
    static int32_t GETTIME(double moment);
    static void ADDHUNDREDTHS(double& moment, int32_t count);
    static void ADDSECONDS(double& moment, int32_t count);
    static void ADDMINUTES(double& moment, int32_t count);
    static void ADDHOURS(double& moment, int32_t count);
    static double ROUNDTIME(double moment, int32_t step);
    static int32_t COMPARE(double first, double second, int32_t step);
    static int32_t COMPARE(int32_t first_date, int32_t first_time, int32_t second_date, int32_t second_time,
                           int32_t step);
    static int32_t COMPARE(double moment);
};
