#pragma once
// The desktop's `--export`/`--import` command line, run as start-up runs it but on a phone's
// platform over a virtual clock in the documents folder the command names.
#include <memory>
#include <string>
#include <vector>

#include "app/diaryCommand.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Clock.hpp"
#include "engine/system/System.hpp"

namespace diarycommand {

/// Runs `args` (the program's name first) and returns its exit status.
inline int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::runDiaryCommand(static_cast<int>(argv.size()), argv.data(), "",
                                [](const std::string& dir) {
                                    struct Platform {
                                        engine::core::VirtualClock clock;
                                        std::unique_ptr<engine::Engine> engine;
                                    };
                                    auto p = std::make_shared<Platform>();
                                    auto profile = *engine::system::presetProfile("phone");
                                    profile.documentsDir = dir;
                                    p->engine = std::make_unique<engine::Engine>(p->clock, profile);
                                    return std::shared_ptr<engine::Engine>(p, p->engine.get());
                                });
}

}  // namespace diarycommand
