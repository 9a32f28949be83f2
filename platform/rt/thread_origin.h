#pragma once
// Which thread started which: the presenter opens a started thread's first window above the
// window of the thread that started it.

namespace rt {

// The numbered thread that called START for this thread (0 when the presenter or an unnumbered
// thread started it, or when the thread has ended).
int opener_thread(int thread);

}  // namespace rt
