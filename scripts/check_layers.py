#!/usr/bin/env python3
"""Refuses an include of a folder the including library does not link.

The manifest (written by CMake) names every library of the tree: its folder, its sources and the
libraries it links. A quoted include that resolves to a file of the tree must belong to the library
itself or to one it links, directly or through others; anything else is an undeclared dependency,
or one from a lower layer to a higher, and fails the build.

    check_layers.py MANIFEST [--plant TARGET=INCLUDE ...]

--plant adds an include to a target's sources as if a file of it held one (for the build's test).
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        manifest = json.load(f)
    planted = {}
    rest = argv[2:]
    while rest:
        if rest[0] != "--plant" or len(rest) < 2 or "=" not in rest[1]:
            print("check_layers: unknown argument " + rest[0], file=sys.stderr)
            return 2
        target, inc = rest[1].split("=", 1)
        planted.setdefault(target, []).append(inc)
        rest = rest[2:]

    root = manifest["root"]
    targets = manifest["targets"]
    for name in planted:
        if name not in targets:
            print("check_layers: no library " + name, file=sys.stderr)
            return 2

    # A file belongs to the library whose folder holds it most closely.
    folders = sorted(((t["dir"], name) for name, t in targets.items()), key=lambda p: -len(p[0]))

    def owner(path):
        for d, name in folders:
            if path == d or path.startswith(d + os.sep):
                return name
        return None

    closures = {}

    def closure(name):
        if name in closures:
            return closures[name]
        closures[name] = set()  # a cycle adds nothing further
        seen = {name}
        for dep in targets[name]["links"]:
            if dep in targets:
                seen.add(dep)
                seen |= closure(dep)
        closures[name] = seen
        return seen

    def allowed(user, used):
        # Linked, or a part of the deliverable whose own folder (above the part's) holds the header.
        if used in closure(user):
            return True
        top, part = targets[used]["dir"], targets[user]["dir"]
        return user in targets[used]["links"] and part.startswith(top + os.sep)

    problems = []
    for name, t in sorted(targets.items()):
        files = [s for s in t["sources"] if owner(s) == name]
        for h in t.get("headers", []):
            if owner(h) == name:
                files.append(h)
        incs = []
        for f in files:
            try:
                with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
                    text = src.read()
            except OSError:
                continue
            for inc in INCLUDE.findall(text):
                incs.append((f, inc))
        incs += [("(planted)", inc) for inc in planted.get(name, [])]
        for f, inc in incs:
            candidates = [os.path.normpath(os.path.join(os.path.dirname(f), inc)), os.path.normpath(inc)]
            hit = next((c for c in candidates if os.path.isfile(os.path.join(root, c))), None)
            if hit is None:
                continue
            used = owner(hit)
            if used is None or used == name or allowed(name, used):
                continue
            problems.append(f"{name}: {f} includes \"{inc}\" of {used}, which it does not link")
    for p in problems:
        print("check_layers: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
