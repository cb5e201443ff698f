#pragma once
// An engine on the phone whose documents folder is a benchmark's own: the stores' databases
// are kept there (made if new) and the stores use them while it lives.
#include <filesystem>

#include "app/helpers/stores.hpp"
#include "engine/Engine.hpp"

namespace bench {

struct Documents {
    engine::core::VirtualClock clock;
    engine::Engine engine;

    explicit Documents(const std::filesystem::path& docs) : engine(clock, phoneOn(docs)) {
        app::stores::useDocuments(engine.system);
        app::stores::createAll();
    }

  private:
    static engine::system::DeviceProfile phoneOn(const std::filesystem::path& docs) {
        auto profile = *engine::system::presetProfile("phone");
        profile.documentsDir = docs.string();
        return profile;
    }
};

}  // namespace bench
