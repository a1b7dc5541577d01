#!/usr/bin/env python3
"""Checks that every file of a library includes only headers of its own folder and
of the libraries it depends on (through DEPS, at any depth).

Usage: check_includes.py <source root> <build>/tallyra_libraries.txt
The table is written by the configure: target, folder and tallyra dependencies,
tab-separated, one library a line. Prints every offending include as
file:line and exits 1 when there is one.
"""
import os
import re
import sys

# Paths are the bytes the file system holds (UTF-8 here), whatever the character
# set of the caller's language setting: the script runs in Python's UTF-8 mode,
# started again in it when the caller did not start it so.
if not sys.flags.utf8_mode:
    os.execv(sys.executable, [sys.executable, "-X", "utf8"] + sys.argv)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(path):
    libs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            target, folder, deps = (line.split("\t") + ["", ""])[:3]
            libs[target] = (folder, deps.split())
    return libs


def closure(libs, target):
    seen, todo = set(), list(libs[target][1])
    while todo:
        t = todo.pop()
        if t in seen or t not in libs:
            continue
        seen.add(t)
        todo.extend(libs[t][1])
    return seen


def check(root, libs):
    owner = {folder: target for target, (folder, _) in libs.items()}
    problems = []
    for target, (folder, _) in sorted(libs.items()):
        allowed = closure(libs, target) | {target}
        base = os.path.join(root, folder)
        for name in sorted(os.listdir(base)):
            if not name.endswith((".cpp", ".h")):
                continue
            rel = f"{folder}/{name}"
            with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m or "/" not in m.group(1):
                        continue  # generated files (moc) and system headers
                    path = m.group(1)
                    if not os.path.isfile(os.path.join(root, path)):
                        continue
                    lib = owner.get(os.path.dirname(path))
                    if lib is None:
                        problems.append(f"{rel}:{number}: includes {path}, which is no library's public header")
                    elif lib not in allowed:
                        problems.append(f"{rel}:{number}: includes {path}, but {target} does not depend on "
                                        f"{lib} (DEPS in {folder}/CMakeLists.txt)")
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, table = sys.argv[1], sys.argv[2]
    libs = read_table(table)
    if not libs:
        print(f"{table}: no library listed", file=sys.stderr)
        return 1
    problems = check(root, libs)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) outside the library's dependencies", file=sys.stderr)
        return 1
    print(f"{len(libs)} libraries: every include is of the library's own folder or of a dependency")
    return 0


if __name__ == "__main__":
    sys.exit(main())
