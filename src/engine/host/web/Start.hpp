#pragma once
// The web build's start: the page's options, the documents folder read from the browser's
// storage, then the app on the page's loop.
#include "engine/host/AppStart.hpp"

namespace engine::host::web {

/// Runs the app in the page: loads the documents folder from the browser's storage, then starts
/// the app on the page's loop. Returns at once; the page keeps the program running.
int runWeb(const AppStart& start);

}  // namespace engine::host::web
