/*
 * Reads one boolean GSettings switch through function pointers resolved at run time, so nothing
 * here needs GIO's headers. The pointer table is filled once and shared by later calls; each call
 * then finds the schema, checks the key, reads the value and releases what it took. Anything
 * absent along the way gives false.
 */
#include "engine/host/desktop/DesktopMotion.hpp"

#include "engine/core/Library.hpp"

namespace engine::host::desktop {

namespace {

// The few GIO functions the read takes; GIO's types stay opaque here.
struct Gio {
    void* (*sourceDefault)() = nullptr;
    void* (*lookup)(void* source, const char* id, int recursive) = nullptr;
    int (*hasKey)(void* schema, const char* key) = nullptr;
    void (*schemaUnref)(void* schema) = nullptr;
    void* (*settingsNewFull)(void* schema, void* backend, const char* path) = nullptr;
    int (*getBoolean)(void* settings, const char* key) = nullptr;
    void (*objectUnref)(void* object) = nullptr;
};

const Gio* gio() {
    static Gio loaded;
    // The initializer runs once, so a failed load is remembered as null and not retried.
    static const Gio* result = []() -> const Gio* {
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        Gio& g = loaded;
        using core::findSymbol;
        if (!library ||
            !findSymbol(library, "g_settings_schema_source_get_default", g.sourceDefault) ||
            !findSymbol(library, "g_settings_schema_source_lookup", g.lookup) ||
            !findSymbol(library, "g_settings_schema_has_key", g.hasKey) ||
            !findSymbol(library, "g_settings_schema_unref", g.schemaUnref) ||
            !findSymbol(library, "g_settings_new_full", g.settingsNewFull) ||
            !findSymbol(library, "g_settings_get_boolean", g.getBoolean) ||
            !findSymbol(library, "g_object_unref", g.objectUnref))
            return nullptr;
        // Reached only with all seven pointers set, so callers need just one null check.
        return &g;
    }();
    return result;
}

}  // namespace

bool animationsTurnedOff(const char* schemaId, const char* key) {
    const Gio* g = gio();
    if (!g) return false;
    // Looked up first: GSettings aborts the program on a schema or key that is not installed.
    void* source = g->sourceDefault();
    if (!source) return false;
    // The 1 also searches parent sources, not just the default one. The returned schema is a
    // reference to release.
    void* schema = g->lookup(source, schemaId, 1);
    if (!schema) return false;
    bool off = false;
    if (g->hasKey(schema, key)) {
        // The null path relies on the schema having a fixed path of its own.
        if (void* settings = g->settingsNewFull(schema, nullptr, nullptr)) {
            // The switch says "enabled", so it is inverted: 0 gives true, 1 gives false.
            off = !g->getBoolean(settings, key);
            g->objectUnref(settings);
        }
    }
    g->schemaUnref(schema);
    return off;
}

}  // namespace engine::host::desktop
