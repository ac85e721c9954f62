#!/usr/bin/env python3
"""Fails when the folders of client/, shared/ and server/ stop reading as
docs/ARCHITECTURE.md draws them: a circle between two folders ("rooms"),
shared/ including from a program, one header name in both client/ and
shared/ (an include could then find the wrong one), or a path named on the
architecture page that does not exist.

The game window and the frame loop's managers are reached from every client
room (they own the live objects and hand out the frame's time), so includes
of their headers do not count as uses of a room."""
import os
import re
import subprocess
import sys

SERVICES = {"client/GameWindow.h", "client/Managers/GameManager.h", "client/Managers/InputsManager.h"}
LIBRARIES = ("client", "shared", "server")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room(path):
    parts = path.split("/")
    if parts[0] == "server" or len(parts) == 2:
        return parts[0]
    return parts[0] + "/" + parts[1]


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "--", *LIBRARIES],
                           check=True, capture_output=True, text=True).stdout.split()
    known = set(files)
    problems = []

    uses = {}  # room -> {used room: an include that shows it}
    for source in files:
        if not source.endswith((".h", ".cpp", ".inl")):
            continue
        with open(source, encoding="utf-8") as text:
            includes = INCLUDE.findall(text.read())
        for include in includes:
            # Quoted includes are found beside the file first, then from the
            # roots of the libraries it builds with, in this order.
            candidates = [os.path.normpath(os.path.join(os.path.dirname(source), include))]
            candidates += [library + "/" + include for library in LIBRARIES]
            target = next((c for c in candidates if c in known), None)
            if target is None:
                continue
            if source.startswith("shared/") and not target.startswith("shared/"):
                problems.append(f"{source} includes {target}: shared/ never uses a program's code")
            if target in SERVICES or room(target) == room(source):
                continue
            uses.setdefault(room(source), {}).setdefault(room(target), f"{source} -> {target}")

    # A circle: a room that reaches itself through what it uses.
    def reach(start):
        seen, todo = {}, [(start, [])]
        while todo:
            current, path = todo.pop()
            for used, why in uses.get(current, {}).items():
                if used == start:
                    return path + [why]
                if used not in seen:
                    seen[used] = True
                    todo.append((used, path + [why]))
        return None

    reported = set()
    for start in sorted(uses):
        circle = reach(start)
        if circle is not None:
            key = frozenset(room(step.split(" -> ")[0]) for step in circle)
            if key not in reported:
                reported.add(key)
                problems.append(f"a circle through {start}: " + "; ".join(circle))

    headers = {}
    for path in files:
        if path.endswith((".h", ".inl")) and not path.startswith("server/"):
            headers.setdefault(os.path.basename(path), set()).add(path.split("/")[0])
    for name, libraries in sorted(headers.items()):
        if len(libraries) > 1:
            problems.append(f"{name} is a header name in both client/ and shared/")

    with open("docs/ARCHITECTURE.md", encoding="utf-8") as page:
        named = set(re.findall(r"`((?:client|shared|server|scripts|docs|packaging|tests)/[^`*\s]*)`", page.read()))
    for path in sorted(named):
        if not os.path.exists(path.rstrip("/")):
            problems.append(f"docs/ARCHITECTURE.md names {path}, which does not exist")

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"Room check passed: {len(uses)} rooms, {len(named)} paths on the architecture page.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
