#pragma once
// The page's test hook, `window.brivolen`: `ready` (resolved when home's first frame is drawn,
// with `firstFrameMs` the page's time then), `run(script)` (the driver's script commands, to a
// Promise of the lines they printed), `events` (every event line so far) and `toPage(x, y)`
// (content units to the page's CSS pixels).
#include <string>

namespace engine::host::web {

class WebHost;

/// Makes `window.brivolen` before the app starts; `run` waits for the app. Once.
void installDriverHook();
/// One event line: onto `window.brivolen.events`, and into the output of the script running.
void emitEvent(const std::string& line);
/// Joins the hook to the started host: its event lines, its first frame, its scripts.
void attachDriver(WebHost& host);

}  // namespace engine::host::web
