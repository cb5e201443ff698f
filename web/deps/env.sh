# Sourced by the web build's steps: where the web libraries live and what emcc needs to run.
# Safe to source more than once; nothing here changes the machine.

BRIVOLEN_WEB_CACHE="${BRIVOLEN_WEB_CACHE:-$HOME/.cache/brivolen-web}"
BRIVOLEN_WEB_PREFIX="$BRIVOLEN_WEB_CACHE/prefix"
export BRIVOLEN_WEB_CACHE BRIVOLEN_WEB_PREFIX

# Debian's emscripten ships a prebuilt, frozen system library cache. The build's own cache is a
# tree of links to it (made by web/deps/build), unfrozen, so any variant that is missing is built
# once into the cache folder instead of failing.
export EM_CACHE="$BRIVOLEN_WEB_CACHE/emcache"
export EM_FROZEN_CACHE=0
export EM_CONFIG="${EM_CONFIG:-/usr/share/emscripten/.emscripten}"
export EM_LLVM_ROOT="${EM_LLVM_ROOT:-/usr/bin}"
export EM_BINARYEN_ROOT="${EM_BINARYEN_ROOT:-/usr}"

# emcc's JavaScript passes need acorn, which Debian installs outside node's own search path.
case ":${NODE_PATH:-}:" in
*:/usr/share/nodejs:*) ;;
*) export NODE_PATH="/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}" ;;
esac

# emcmake and emconfigure point pkg-config at emscripten's own folders and add EM_PKG_CONFIG_PATH.
export EM_PKG_CONFIG_PATH="$BRIVOLEN_WEB_PREFIX/lib/pkgconfig"

# How CMake's checks run a test program. emcmake's default passes node a flag that node 20 rejects
# (so every try_run "fails" with node's exit code 9, and check_type_size reports sizes of 9), and
# node's own fetch cannot load the .wasm beside a .js from a plain path.
export BRIVOLEN_WEB_NODE_RUNNER="$(command -v node 2>/dev/null || echo /usr/bin/node);--no-experimental-fetch"
