#pragma once
// The rigid-body solver behind World, as the engine sees it: boxes, their poses, one step, and
// the contacts after it. Built with Box2D in a module of its own (physics/box2d/), loaded when the
// first world is made, so a start that never opens a physics screen never maps the library.
// Positions in metres, angles in radians; bodies are named by the owner's own pointer.
#include <vector>

namespace engine::physics {

struct SolverBox {
    bool isDynamic = true, isSensor = false, isBullet = false, isSleepingAllowed = true;
    float x = 0, y = 0, angle = 0;
    /// The box's exact half size; the solver's rounding skin lies inside it.
    float halfWidth = 0, halfHeight = 0;
    float density = 1, friction = 0.3f, bounce = 0;
    /// Given back with every contact of this body.
    void* owner = nullptr;
};

struct SolverContact {
    void* ownerA;
    void* ownerB;
    bool isTouching;
};

class Solver {
  public:
    virtual ~Solver() = default;
    virtual void* addBox(const SolverBox& box) = 0;
    virtual void removeBody(void* body) = 0;
    virtual void setTransform(void* body, float x, float y, float angle) = 0;
    virtual void setAwake(void* body, bool awake) = 0;
    virtual bool isAwake(const void* body) const = 0;
    virtual void pose(const void* body, float& x, float& y, float& angle) const = 0;
    /// Also wakes every body, so resting ones do not sleep through the change.
    virtual void setGravity(float x, float y) = 0;
    virtual void step(float seconds, int velocityIterations, int positionIterations) = 0;
    /// Every pair the solver holds a contact for, touching or only near.
    virtual void contacts(std::vector<SolverContact>& out) = 0;
};

/// The module's one entry point: a new world with that gravity, owned by the caller.
using NewSolverFn = Solver* (*)(float gravityX, float gravityY);
inline constexpr const char* newSolverEntry = "brivolenNewSolver";
inline constexpr const char* solverModule = "brivolen-physics.so";

}  // namespace engine::physics

#if defined(__EMSCRIPTEN__)
/// The entry point itself, linked into the browser build in place of the module.
extern "C" engine::physics::Solver* brivolenNewSolver(float gravityX, float gravityY);
#endif
