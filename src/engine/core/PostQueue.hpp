#pragma once
// Completions that other threads (audio, network) hand to the event thread.
#include <deque>
#include <functional>
#include <mutex>

namespace engine::core {

class PostQueue {
  public:
    /// Queues work to run on the event thread at the next drain; any thread.
    void post(std::function<void()> work) {
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(work));
            wake = wake_;
        }
        if (wake) wake();
    }
    /// Called after every `post`, on the posting thread, outside the queue's lock: a host that
    /// sleeps while nothing is due wakes its loop with it. Set before other threads post.
    void setWake(std::function<void()> wake) {
        std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
    }
    /// Runs what was queued before this call, in order; event thread, once a frame.
    /// Work posted while draining waits for the next frame, so a drain always ends.
    void drain() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(items_);
        }
        for (auto& work : batch) work();
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> items_;
    std::function<void()> wake_;
};

}  // namespace engine::core
