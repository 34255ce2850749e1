#!/usr/bin/env python3
"""Lists which source folder includes which, and fails when folders include each other.

A folder is the directory of a file (analysis/validation, not analysis); an edge A -> B means a
file in A includes a header in B. Folders that reach one another through edges (a cycle of
any length) are reported and the script exits 1. Tests, benchmarks and fuzz targets include
the source folders and are left out.

Usage: scripts/check_folder_includes.py [--quiet]
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE_FOLDERS = ["core", "tables", "views", "find", "analysis", "ai", "host", "shell", "edit", "app", "cli"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def edges():
    found = defaultdict(lambda: defaultdict(int))
    for top in SOURCE_FOLDERS:
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".inc"):
                continue
            source = path.parent.relative_to(ROOT).as_posix()
            for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if "/" not in included:
                    continue  # a file beside the includer
                target = included.rsplit("/", 1)[0]
                if target != source and (ROOT / included).exists():
                    found[source][target] += 1
    return found


def cycles(graph):
    """Strongly connected components of more than one folder (Tarjan, with an explicit stack)."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    nodes = sorted(set(graph) | {t for targets in graph.values() for t in targets})
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return components


def main():
    graph = edges()
    if "--quiet" not in sys.argv:
        for source in sorted(graph):
            targets = ", ".join(f"{t} ({n})" for t, n in sorted(graph[source].items()))
            print(f"{source} -> {targets}")
    found = cycles(graph)
    for component in found:
        members = set(component)
        inner = [f"  {s} -> {t}" for s in component for t in sorted(graph[s]) if t in members]
        print("cycle: " + ", ".join(component) + "\n" + "\n".join(inner), file=sys.stderr)
    if not found:
        print("no folder includes itself through another")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
