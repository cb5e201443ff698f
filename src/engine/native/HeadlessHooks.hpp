#pragma once
// Native views in the headless host: the driver's `fill`, `type` and the native lines of `dump`.

namespace engine::host::headless {
class HeadlessHost;
}

namespace engine::native {

/// Sets the host's fillInput, typeInput and dumpNatives; called by its constructor.
void wireHeadless(host::headless::HeadlessHost& host);

}  // namespace engine::native
