#!/usr/bin/env python3
"""Checks that every #include "…" of the code folders follows Engine/LAYERS.

Usage: check_layers.py [ROOT]. Prints one line per forbidden include (file,
line, include, and what the file's folder may include) and per code folder
without a line, and exits 1 when there is any; 0 otherwise.
"""
import os
import re
import sys

CODE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    """The table: folder -> folders it names, in file order."""
    table = {}
    with open(path, encoding='utf-8') as lines:
        for number, line in enumerate(lines, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            folder, colon, allowed = line.partition(':')
            if not colon:
                raise SystemExit(f'{path}:{number}: a line is "folder: folders it may include"')
            table[folder.strip()] = allowed.split()
    return table


def reachable(table, folder):
    """The folders a folder may include: its line, their lines, and so on."""
    seen, todo = set(), list(table.get(folder, []))
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(table.get(name, []))
    return seen | {folder, 'Platform'}


def owner(table, path):
    """The longest folder of the table that holds the path, or None."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def under(path, folders):
    return any(path == f or path.startswith(f + '/') for f in folders)


def check(root):
    table = read_layers(os.path.join(root, 'Engine', 'LAYERS'))
    modules = {folder.split('/')[0] for folder in table}
    problems = []
    # Every engine room and every module needs a line.
    for name in sorted(os.listdir(os.path.join(root, 'Engine'))):
        if os.path.isdir(os.path.join(root, 'Engine', name)) and f'Engine/{name}' not in table:
            problems.append(f'Engine/{name}: a room without a line in Engine/LAYERS')
    for top in sorted(modules - {'Engine'}):
        if not os.path.isdir(os.path.join(root, top)):
            problems.append(f'{top}: a line in Engine/LAYERS for a folder that does not exist')
    allowed_of = {folder: reachable(table, folder) for folder in table}
    for top in sorted(modules):
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(CODE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                source = owner(table, path)
                if source is None:
                    problems.append(f'{path}: in no folder of Engine/LAYERS')
                    continue
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if target.split('/')[0] not in modules:
                            continue  # a file of the folder itself, or outside the checked folders
                        if not under(target, allowed_of[source]):
                            may = ' '.join(sorted(allowed_of[source] - {source}))
                            problems.append(f'{path}:{number}: #include "{target}" is not allowed '
                                            f'in {source} (it may include {may})')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
