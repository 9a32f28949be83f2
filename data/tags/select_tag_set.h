#pragma once
// The tag-set window: lists the owner's saved sets of one source and lets the person add,
// rename and delete sets and choose one. Mode "S" saves (the confirm button reads "&Save"),
// any other mode loads ("&Load"; no new sets). On return GLOBALRESPONSE is 1 when a set was
// chosen (its header is then in the thread's TS_ buffer), 2 after Cancel, 0 otherwise.
#include <string_view>

namespace ST {
void SELECTTAGSET(std::string_view mode, std::string_view source);
}
