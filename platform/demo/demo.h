#pragma once
// Demonstration windows over a small demonstration file: a window with every control kind
// (WIN:DEMO) and a browse with two sort tabs and its update form (BRW:DEMO, UPD:DEMO).
// They show what the window model and the class library do; no window of the system is here.
#include <cstdint>
#include <string>

#include "platform/abc/data/file_manager.h"
#include "platform/abc/data/relation_manager.h"
#include "platform/rt/file/file.h"

namespace demo {

#define DEMO_FIELDS(F) \
    F(RecordNo, Long, 0) \
    F(Code, String, 10) \
    F(Name, String, 30) \
    F(City, String, 20) \
    F(Amount, Real, 0) \
    F(Active, Byte, 0)
RT_RECORD(DemoRecord, DEMO_FIELDS)

const rt::file::FileDecl& demo_decl();
// Keys: 0 RecordNo (auto-numbered), 1 Code, 2 Code descending, 3 Name (dup), 4 Name descending.
rt::file::Key demo_key(int index);

// The thread's record buffer, file and managers.
DemoRecord& DEM();
rt::file::File& DEMO();
abc::FileManager& ACCESS_DEMO();
abc::RelationManager& RELATE_DEMO();

// Where the file lives ("demo/Demo.tps" unless set; set before any thread uses it).
void set_path(const std::string& path);
const std::string& path();
// Makes the file hold `count` sample records ("C000001"...) when it holds none.
void make_sample(int count);

// The thread's request and answer between the browse and its form.
int& request();
int& response();

void WIN_DEMO();
void BRW_DEMO();
void UPD_DEMO();
// Registers the three as "WIN:DEMO", "BRW:DEMO" and "UPD:DEMO".
void register_procedures();

}  // namespace demo
