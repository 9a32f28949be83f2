#pragma once
// Handing work to the GUI thread. Procedure threads never touch widgets: they queue a call here,
// and the GUI thread runs it from its event loop in the order queued.
#include <functional>
#include <future>
#include <memory>

namespace qtui {

// Queues fn to run on the GUI thread. Returns false (and drops fn) when no GUI is running.
// Callable from any thread, the GUI thread included (fn then runs on a later turn of the loop).
bool post_to_gui(std::function<void()> fn);

// Whether the GUI thread's dispatcher exists.
bool gui_running();

// The GUI side of the dispatcher: construct once on the GUI thread after QApplication, destroy
// before it. Calls queued after destruction are dropped.
class GuiDispatcher {
public:
    GuiDispatcher();
    ~GuiDispatcher();
    GuiDispatcher(const GuiDispatcher&) = delete;
    GuiDispatcher& operator=(const GuiDispatcher&) = delete;
};

// Whether the caller is the GUI thread.
bool on_gui_thread();
// Runs the GUI loop until done() holds (GUI thread only: a question asked by GUI code itself).
void run_gui_until(const std::function<bool()>& done);

// Asks the GUI something and waits for the answer. show runs on the GUI thread with a reply
// function to call once, now or later (when a dialog closes). When the GUI is gone, or reply is
// dropped uncalled (the dialog died with the program), fallback comes back. Asked on the GUI
// thread itself, the answer is awaited in a nested loop rather than a wait that would hang.
template <class T>
T ask_gui(std::function<void(std::function<void(T)>)> show, T fallback) {
    struct State {
        std::promise<T> promise;
        bool done = false;
        T fallback;
        explicit State(T f) : fallback(std::move(f)) {}
        ~State() {
            if (!done) promise.set_value(std::move(fallback));
        }
        void reply(T v) {
            if (done) return;
            done = true;
            promise.set_value(std::move(v));
        }
    };
    std::future<T> answer;
    {
        auto state = std::make_shared<State>(fallback);
        answer = state->promise.get_future();
        if (on_gui_thread()) {
            show([state](T v) { state->reply(std::move(v)); });
            run_gui_until([&] { return state->done; });
        } else {
            post_to_gui([state, show = std::move(show)]() mutable {
                show([state](T v) { state->reply(std::move(v)); });
            });
        }
    }
    return answer.get();
}

}  // namespace qtui
