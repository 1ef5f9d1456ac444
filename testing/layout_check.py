#!/usr/bin/env python3
"""Fails when a folder's target links a target of a folder that links back to it.

    layout_check.py <build>/target-links.json

The file (written by cmake/Layout.cmake when the build is configured) names every target of
the build with its folder (relative to the source tree) and the targets it links or depends
on. Each arrow between two targets is an arrow between their top-level folders; targets of the
root folder (the build's own settings and collecting targets) take no part. The folders must
form no circle: every arrow runs one way, programs -> pictures/ -> {docs/, web/}. On a circle
the check prints it, with one arrow between targets for each step, and exits with status 1;
otherwise it prints the folder arrows and exits with 0.
"""

import argparse
import json
import sys


def folder_of(path):
    """The top-level folder of a target's folder; "" for the root."""
    return path.split("/")[0] if path not in ("", ".") else ""


def folder_arrows(targets):
    """{(from folder, to folder): "from_target -> to_target"} for every arrow between two
    folders, each pair with the first target arrow found (in name order)."""
    arrows = {}
    for name in sorted(targets):
        source = folder_of(targets[name]["folder"])
        for link in sorted(targets[name]["links"]):
            if link not in targets:
                continue
            target = folder_of(targets[link]["folder"])
            if source and target and source != target:
                arrows.setdefault((source, target), f"{name} -> {link}")
    return arrows


def circles(arrows):
    """The folder circles of `arrows`: for each group of folders that reach each other, one
    closed path through them, as a list of folders whose last is its first."""
    graph = {}
    for source, target in arrows:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    # Tarjan's strongly connected components, iteratively: a group of more than one folder is
    # a circle.
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph[successor]))))
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == node:
                            break
                    if len(group) > 1:
                        groups.append(sorted(group))
    return [closed_path(graph, group) for group in sorted(groups)]


def closed_path(graph, group):
    """A shortest closed path from the group's first folder back to it, inside the group."""
    start = group[0]
    previous = {}
    queue = [start]
    for node in queue:
        for successor in sorted(graph[node]):
            if successor not in group:
                continue
            if successor == start:
                path = [start]
                while node != start:
                    path.append(node)
                    node = previous[node]
                return [start] + path[1:][::-1] + [start]
            if successor not in previous:
                previous[successor] = node
                queue.append(successor)
    raise AssertionError("a strongly connected group has a closed path")


def report(targets):
    """The lines to print and whether the layout holds."""
    arrows = folder_arrows(targets)
    found = circles(arrows)
    if not found:
        return [f"{source}/ -> {target}/ ({why})" for (source, target), why
                in sorted(arrows.items())], True
    lines = []
    for path in found:
        lines.append("folder circle: " + " -> ".join(f"{folder}/" for folder in path))
        for source, target in zip(path, path[1:]):
            lines.append(f"  {source}/ -> {target}/: {arrows[(source, target)]}")
    return lines, False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("links", help="target-links.json of a configured build")
    args = parser.parse_args()
    with open(args.links, encoding="utf-8") as f:
        targets = json.load(f)["targets"]
    lines, holds = report(targets)
    print("\n".join(lines))
    return 0 if holds else 1


if __name__ == "__main__":
    sys.exit(main())
