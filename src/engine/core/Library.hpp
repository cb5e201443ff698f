#pragma once
// Libraries and the app's own modules loaded on first use rather than at start.
#include <dlfcn.h>

#include <string>

namespace engine::core {

/// Looks `name` up in a loaded library and puts it in `slot`; false when it is missing.
template <class F>
bool findSymbol(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

/// The function `entry` of the app's module `file`, found beside the program in a build or in
/// the app's library folder once installed, and kept loaded. Null when neither place has it;
/// `why` then says what went wrong.
void* moduleEntry(const char* file, const char* entry, std::string& why);

}  // namespace engine::core
