#include "data/globals/globals.h"

data::GlobalVars GLO;
data::Text<20> AppNameDesc;
std::vector<data::AppNumEntry> AppNumQueue;
uint8_t MAPI_AVAILABLE = 0;
data::CText<256> POSTBOXNAME;
int32_t MAPIOLE = 0;
namespace STAG {
data::Text<512> SREFERENCE;
}

thread_local uint8_t GLOBALREQUEST = 0;
thread_local uint8_t GLOBALRESPONSE = 0;
thread_local int32_t VCRREQUEST = 0;
thread_local data::MailMessage MM;
namespace G {
thread_local data::Text<4000> ImportExport_Field;
thread_local data::Text<80> ImportExport_Filename;
}  // namespace G

namespace data {

void clear_globals() {
    GLO = GlobalVars{};
    AppNameDesc.clear();
    AppNumQueue.clear();
    MAPI_AVAILABLE = 0;
    POSTBOXNAME.clear();
    MAPIOLE = 0;
    STAG::SREFERENCE.clear();
}

}  // namespace data
