/*
 * Keeps what an object says of itself in a shared Info on that object and marks the display dirty
 * after each write.
 */
#include "engine/semantics/Describe.hpp"

namespace engine::semantics {

void describe(display::Object& object, Info info) {
    object.semanticsInfo = std::make_shared<Info>(std::move(info));
    display::markDirty();
}

Info* infoOf(display::Object& object) {
    return object.semanticsInfo.get();
}

void label(display::Object& object, std::string name) {
    // A first description made here is a button, whereas hide starts from the default text role.
    if (!object.semanticsInfo)
        object.semanticsInfo = std::make_shared<Info>(Info{.role = Role::button});
    object.semanticsInfo->name = std::move(name);
    display::markDirty();
}

void hide(display::Object& object) {
    if (!object.semanticsInfo) object.semanticsInfo = std::make_shared<Info>();
    object.semanticsInfo->hidden = true;
    display::markDirty();
}

}  // namespace engine::semantics
