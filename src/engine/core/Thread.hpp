#pragma once
// A thread that is joined when it is destroyed, for work the app hands off the event thread.
// The browser build has no threads (no shared memory without cross-origin isolation), so there
// the work runs at once, on the loop's thread, inside the constructor: a completion it posts to
// the loop's queue still arrives at a later frame, as it does from a real thread.
#if defined(__EMSCRIPTEN__)
#include <type_traits>
#include <utility>
#else
#include <thread>
#endif

namespace engine::core {

#if defined(__EMSCRIPTEN__)
/// Whether work handed to a `JoiningThread` runs beside the loop; where it does not, long work
/// is cut into slices that the loop runs between frames.
inline constexpr bool threadsRunBeside = false;

class JoiningThread {
  public:
    JoiningThread() = default;
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, JoiningThread>) explicit JoiningThread(
        F&& work) {
        std::forward<F>(work)();
    }
    JoiningThread(JoiningThread&&) = default;
    JoiningThread& operator=(JoiningThread&&) = default;
    bool joinable() const { return false; }
    void join() {}
};
#else
inline constexpr bool threadsRunBeside = true;
using JoiningThread = std::jthread;
#endif

}  // namespace engine::core
