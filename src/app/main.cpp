#include <cstring>

#include "app/App.hpp"
#include "engine/host/desktop/DesktopHost.hpp"
#include "engine/host/headless/Driver.hpp"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return engine::host::headless::runDriver(argc, argv, app::start);
    return engine::host::desktop::runDesktop(argc, argv, app::start);
}
