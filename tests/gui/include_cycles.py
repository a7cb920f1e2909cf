#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when the folders of src/gui include each other in a circle.

Reads every #include "folder/..." of the application's sources, draws an arrow from a
file's folder to the folder it includes from, and looks for a cycle among the arrows.
Prints each cycle with a file for each arrow of it; on success, the folders from the
lowest up, each including only from those before it."""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^/"]+)/')


def arrows(root):
    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    found = {f: {} for f in folders}
    for folder in folders:
        for path, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                with open(os.path.join(path, name), encoding="utf-8") as source:
                    for line in source:
                        match = INCLUDE.match(line)
                        if match and match.group(1) in found and match.group(1) != folder:
                            found[folder].setdefault(match.group(1), os.path.join(folder, name))
    return found


def cycles(graph):
    """The strongly connected parts of more than one folder (Tarjan), and an order of
    the folders where each comes after every folder it includes from."""
    index, low, stack, on_stack, parts, order = {}, {}, [], set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in graph[node]:
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            part = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                part.append(top)
                if top == node:
                    break
            order.extend(part)
            if len(part) > 1:
                parts.append(sorted(part))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return parts, order


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src", "gui")
    graph = arrows(root)
    parts, order = cycles(graph)
    if parts:
        for part in parts:
            print("These folders of src/gui include each other in a circle: " + ", ".join(part))
            for folder in part:
                for target in sorted(graph[folder]):
                    if target in part:
                        print(f"  {folder} -> {target} ({graph[folder][target]})")
        return 1
    print("No include cycle between the folders of src/gui; from the lowest up: " + " < ".join(order))
    return 0


if __name__ == "__main__":
    sys.exit(main())
