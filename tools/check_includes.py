#!/usr/bin/env python3
"""Checks the structure drawn from the includes under src/.

A header and its source file are one component (engine/scene/Scene.hpp and Scene.cpp); each
folder is a module. The check fails when components include each other in a cycle, or when an
include breaks the layer rule between modules:
  - the engine never includes the app;
  - engine/core includes no other module;
  - only the hosts include engine/host, and the app reaches it only from its start-up
    (app/main.cpp and app/App.*), so a screen never knows its host;
  - the headless host, which tests and the driver run, never includes the desktop host nor a
    module's desktop back end (engine/system/desktop, engine/net/desktop, engine/audio/sdl).
Prints every fault and exits 1, or prints the module count and exits 0.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent / "src"
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A module's back end for a real desktop, beside its null one (audio's is named after SDL).
desktopBackEnd = re.compile(r"^engine/([a-z]+/desktop|audio/sdl)/")


def module(path: str) -> str:
    parts = path.split("/")
    folder = parts[:-1]
    if folder[:2] == ["engine", "host"] and len(folder) > 2:
        return "/".join(folder[:3])
    return "/".join(folder[:2]) if len(folder) >= 2 else folder[0]


files = {}
for f in sorted(root.rglob("*")):
    if f.suffix in (".cpp", ".hpp", ".h"):
        rel = f.relative_to(root).as_posix()
        files[rel] = include.findall(f.read_text(encoding="utf-8"))

def component(path: str) -> str:
    return path.rsplit(".", 1)[0]


faults = []
edges = {}
for rel, incs in files.items():
    src = module(rel)
    for inc in incs:
        if inc not in files:
            continue  # a header beside the file or outside src/
        dst = module(inc)
        a, b = component(rel), component(inc)
        if a != b:
            edges.setdefault(a, {}).setdefault(b, []).append(f"{rel} -> {inc}")
        if src == dst:
            continue
        if src.startswith("engine") and dst.startswith("app"):
            faults.append(f"the engine includes the app: {rel} -> {inc}")
        if src == "engine/core":
            faults.append(f"core includes another module: {rel} -> {inc}")
        if dst.startswith("engine/host") and not (
            src.startswith("engine/host") or component(rel) in ("app/main", "app/App")
        ):
            faults.append(f"only the hosts and start-up know a host: {rel} -> {inc}")
        if src == "engine/host/headless" and dst == "engine/host/desktop":
            faults.append(f"the headless host includes the desktop host: {rel} -> {inc}")
        if src == "engine/host/headless" and desktopBackEnd.match(inc):
            faults.append(f"the headless host includes a desktop back end: {rel} -> {inc}")

# Cycles between components: a depth-first search that reports each back edge's loop.
state = {}
stack = []


def visit(m):
    state[m] = 1
    stack.append(m)
    for n in sorted(edges.get(m, {})):
        if state.get(n) == 1:
            loop = stack[stack.index(n):] + [n]
            why = "; ".join(edges[a][b][0] for a, b in zip(loop, loop[1:]))
            faults.append("include cycle: " + " -> ".join(loop) + f" ({why})")
        elif n not in state:
            visit(n)
    stack.pop()
    state[m] = 2


for m in sorted({component(r) for r in files}):
    if m not in state:
        visit(m)

for f in faults:
    print(f)
if faults:
    sys.exit(1)
print(
    f"includes: {len({component(r) for r in files})} components in "
    f"{len({module(r) for r in files})} modules, no cycle, the layers hold"
)
