#include "engine/host/desktop/DesktopHost.hpp"

#include <cstdio>

namespace engine::host::desktop {

int runDesktop(int, char**, const AppStart&) {
    std::fprintf(stderr, "brivolen: the desktop window is not built yet; use --headless --script FILE\n");
    return 1;
}

}  // namespace engine::host::desktop
