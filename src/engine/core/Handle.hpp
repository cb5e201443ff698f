#pragma once
// Small handles that know when the thing they name is gone (timers, tweens, listeners,
// sounds, requests, native inputs): a shared liveness flag that the owner clears.
#include <memory>

namespace engine::core {

class Liveness {
  public:
    Liveness() : alive_(std::make_shared<bool>(true)) {}
    ~Liveness() { *alive_ = false; }
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    void kill() { *alive_ = false; }
    bool alive() const { return *alive_; }
    std::weak_ptr<bool> watch() const { return alive_; }
    std::shared_ptr<bool> flag() const { return alive_; }

  private:
    std::shared_ptr<bool> alive_;
};

/// A handle to something owned elsewhere; valid until the owner ends or cancels it.
class Handle {
  public:
    Handle() = default;
    explicit Handle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    bool isValid() const {
        auto a = alive_.lock();
        return a && *a;
    }
    explicit operator bool() const { return isValid(); }

  protected:
    std::weak_ptr<bool> alive_;
};

}  // namespace engine::core
