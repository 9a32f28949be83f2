#pragma once
// How the process's heap behaves, set once at the start of every program (and benchmark) main,
// before any thread is started.
//
// One heap for every thread: a report lays out its pages on its own thread, the page writer
// and the PDF writer's threads take them over, and each of them would otherwise get a heap
// (an "arena") of its own that keeps what it freed for that thread alone. Which heap a new
// thread got was chance, so a long run held its high-water mark once in one heap and again in
// another: its memory went from run to run by tens of megabytes with the same work. With one
// heap what one thread frees the next one reuses, and the process holds its live memory and
// the holes between it, whatever thread did the work. Blocks of 256 KiB and more (tables and
// lists that grow with a job, sort buffers) are mapped on their own and go back to the system
// when freed, in place of leaving holes of that size in the heap.
namespace rt {

void set_up_memory();

// Gives the heap's free pages back to the system: called when a long job's pages go, so the
// next job starts from the live memory of the process, not from the last one's high-water mark.
void release_free_memory();

}  // namespace rt
