#include <cstring>

#include "app/App.hpp"
#include "app/diaryCommand.hpp"
#include "engine/host/desktop/DesktopHost.hpp"
#include "engine/host/headless/Driver.hpp"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return engine::host::headless::runDriver(argc, argv, app::start);
    if (app::isDiaryCommand(argc, argv)) return app::runDiaryCommand(argc, argv);
    return engine::host::desktop::runDesktop(argc, argv, app::start);
}
