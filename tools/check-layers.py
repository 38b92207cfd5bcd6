#!/usr/bin/env python3
"""Checks the include graph between the folders of src/: no cycle, and no
include that climbs out of its folder with "..", which would get around the
layers' include paths. Given the CMakeLists.txt that declares the layer
libraries (quom_layer(NAME PUBLIC quom_X ... PRIVATE quom_Y ...)), also
that every folder is a layer and includes only folders its library reaches
through its links: that covers headers that only higher layers compile.
Prints the folder graph with the number of includes on each arrow; exits 1
on a fault.

    check-layers.py SRC_DIR [CMAKELISTS]"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_graph(src):
    def has_sources(d):
        return any(n.endswith((".h", ".cpp")) for _, _, files in os.walk(os.path.join(src, d)) for n in files)

    # A folder left empty by a move is no folder of the sources.
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)) and has_sources(d))
    edges = {}  # (from, to) -> [file:line, ...]
    faults = []
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        where = f"{os.path.relpath(path, src)}:{number}"
                        if ".." in target.split("/"):
                            faults.append(f'{where}: include "{target}" leaves its folder')
                            continue
                        head = target.split("/")[0]
                        if "/" in target and head in folders and head != folder:
                            edges.setdefault((folder, head), []).append(where)
    return folders, edges, faults


def find_cycle(folders, edges):
    """One cycle of folders as a list [a, b, ..., a], or None."""
    succ = {f: sorted(b for (a, b) in edges if a == f) for f in folders}
    state = {f: 0 for f in folders}  # 0 new, 1 on the path, 2 done
    path = []

    def visit(f):
        state[f] = 1
        path.append(f)
        for g in succ[f]:
            if state[g] == 1:
                return path[path.index(g):] + [g]
            if state[g] == 0:
                found = visit(g)
                if found:
                    return found
        path.pop()
        state[f] = 2
        return None

    for f in folders:
        if state[f] == 0:
            found = visit(f)
            if found:
                return found
    return None


def declared_layers(cmakelists):
    """Each layer's library and the layers whose headers it sees: those it
    links, and what they link PUBLIC, on and on (a PRIVATE link hides a
    library's own links from the libraries above it)."""
    with open(cmakelists, encoding="utf-8") as f:
        text = f.read()
    public, direct = {}, {}
    for m in re.finditer(r"^\s*quom_layer\((\w+)([^)]*)\)", text, re.M):
        args = m.group(2).split("PRIVATE")
        public[m.group(1)] = set(re.findall(r"\bquom_(\w+)", args[0]))
        direct[m.group(1)] = set(re.findall(r"\bquom_(\w+)", m.group(2)))
    reach = {}
    for layer in direct:
        seen, todo = set(), list(direct[layer])
        while todo:
            dep = todo.pop()
            if dep not in seen:
                seen.add(dep)
                todo.extend(public.get(dep, ()))
        reach[layer] = seen
    return reach


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    folders, edges, faults = folder_graph(src)
    for (a, b), where in sorted(edges.items()):
        print(f"{a} -> {b} ({len(where)})")
    if len(sys.argv) > 2:
        reach = declared_layers(sys.argv[2])
        for folder in folders:
            if folder not in reach:
                faults.append(f"{folder}: a folder without a layer library (quom_layer)")
        for (a, b), where in sorted(edges.items()):
            if a in reach and b not in reach[a]:
                faults.append(f"{a} -> {b}: the {a} library does not link {b}: " + ", ".join(where[:5]))
    cycle = find_cycle(folders, edges)
    if cycle:
        faults.append("cycle between folders: " + " -> ".join(cycle))
        for a, b in zip(cycle, cycle[1:]):
            faults.append(f"  {a} -> {b}: " + ", ".join(edges[(a, b)][:5]))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
