#pragma once
// Windows of parts of the system that are not built yet and that callers still reach by their
// C++ names. Each tells the person plainly that the window is not available and answers
// cancelled, so a caller goes on as after a Cancel. The part that builds the real window
// removes it from here. (Windows reached by their exported names need no entry: the frame's
// call_by_name says the same for a name nothing registered.)
