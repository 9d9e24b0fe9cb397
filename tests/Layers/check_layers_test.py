#!/usr/bin/env python3
"""The layering check on small trees: an allowed include passes, a forbidden
include and a room without a line fail, each named with its file and line."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_layers.py')

LAYERS = """# a small stack
Engine/Foundation:
Engine/Draw: Engine/Foundation
Engine/Measure: Engine/Draw
Platform:
Dantrel: Engine/Foundation/Archive
"""


def write(root, path, text):
    path = os.path.join(root, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as file:
        file.write(text)


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        write(self.root, 'Engine/LAYERS', LAYERS)
        write(self.root, 'Engine/Foundation/Value.h', '#pragma once\n#include <vector>\n')
        write(self.root, 'Engine/Foundation/Archive/Reader.h', '#include "Platform/Text/Text.h"\n')
        write(self.root, 'Engine/Draw/Shape.h', '#include "Engine/Foundation/Value.h"\n')
        # Two rooms up, through the line of the room between.
        write(self.root, 'Engine/Measure/Length.cpp',
              '#include "Engine/Measure/Length.h"\n#include "Engine/Foundation/Value.h"\n')
        write(self.root, 'Platform/Text/Text.h', '#pragma once\n')
        write(self.root, 'Dantrel/Device.cpp', '#include "Engine/Foundation/Archive/Reader.h"\n')

    def tearDown(self):
        self.folder.cleanup()

    def run_check(self):
        done = subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_allowed_includes_pass(self):
        self.assertEqual(self.run_check(), (0, ''))

    def test_an_include_from_above_fails_with_its_file_and_line(self):
        write(self.root, 'Engine/Foundation/Undo.cpp', '#include <string>\n\n#include "Engine/Draw/Shape.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn('Engine/Foundation/Undo.cpp:3: #include "Engine/Draw/Shape.h" is not allowed '
                      'in Engine/Foundation', out)
        self.assertEqual(len(out.splitlines()), 1)

    def test_a_module_reaching_past_what_its_line_names_fails(self):
        write(self.root, 'Dantrel/Port.cpp', '#include "Engine/Foundation/Value.h"\n')
        write(self.root, 'Platform/Text/Text.cpp', '#include "Dantrel/Port.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn('Dantrel/Port.cpp:1: #include "Engine/Foundation/Value.h"', out)
        self.assertIn('Platform/Text/Text.cpp:1: #include "Dantrel/Port.h"', out)

    def test_a_room_without_a_line_fails(self):
        write(self.root, 'Engine/Report/Sheet.cpp', '#include "Engine/Foundation/Value.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn('Engine/Report: a room without a line in Engine/LAYERS', out)


if __name__ == '__main__':
    unittest.main()
