#!/usr/bin/env python3
"""Each library's include view: a file compiled with the flags of a library
finds the headers its row of the layer table allows and no other.

Usage: build_views_test.py BUILD_DIR (configured, with compile_commands.json)
"""
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
BUILD = None

# (folder whose library compiles the case, include line, found?)
CASES = [
    ("engine", '#include "app/core/state/Future.h"', False),
    ("engine", '#include "base/Fd.h"', True),
    ("base", '#include "host/src/errors/HostErrors.h"', False),
    ("protocol", '#include "app/core/state/Future.h"', False),
    ("app/core/widgets", '#include "app/features/photo_scan/domain/ScanResult.h"', False),
    ("app/services", '#include "app/features/mail/application/MailController.h"', False),
    ("app/services", '#include "app/core/state/Future.h"', True),
    ("tools/phonesim/src", '#include "app/core/state/Future.h"', False),
    ("app/face_engine", '#include "app/core/state/Future.h"', False),
    ("host/src/library", '#include "host/src/bridge/Failure.h"', False),
    ("host/src/library", "#include <host/src/bridge/Failure.h>", False),
    ("host/src/library", '#include "host/src/errors/HostErrors.h"', True),
    ("host/src/errors", '#include "host/src/storage/SystemFolders.h"', False),
    # A whole used feature shows each layer of the user only what it may see.
    ("app/features/dashboard/application", '#include "app/features/photo_scan/presentation/PreviewItem.h"', False),
    ("app/features/dashboard/application", '#include "app/features/photo_scan/application/ScanController.h"', True),
    ("app/features/dashboard/presentation", '#include "app/features/photo_scan/presentation/PreviewItem.h"', True),
    ("app/features/settings/presentation", '#include "app/features/mail/data/GmailReplies.h"', False),
]


def compile_command(folder):
    """The arguments that compile a source file directly in FOLDER."""
    for entry in json.loads((BUILD / "compile_commands.json").read_text()):
        file = pathlib.Path(entry["file"])
        if file.parent == SOURCE / folder:
            args = entry.get("arguments") or shlex.split(entry["command"])
            return args, file, entry["directory"]
    raise AssertionError(f"no compile command for a file in {folder}")


def try_compile(folder, line):
    args, file, directory = compile_command(folder)
    with tempfile.TemporaryDirectory() as scratch:
        case = pathlib.Path(scratch) / "Case.cpp"
        case.write_text(line + "\n")
        kept, skip = [], False
        for arg in args:
            if skip:
                skip = False
            elif arg in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif arg not in ("-MD", "-MMD") and pathlib.Path(directory, arg).resolve() != file.resolve():
                kept.append(arg)
        return subprocess.run(kept + ["-fsyntax-only", str(case)], cwd=directory, capture_output=True, text=True)


class BuildViewsTest(unittest.TestCase):
    def test_each_library_sees_only_its_row(self):
        for folder, line, found in CASES:
            header = line.split()[1][1:-1]
            with self.subTest(folder=folder, include=line):
                self.assertTrue((SOURCE / header).is_file(), f"{header} must exist for the case to mean anything")
                result = try_compile(folder, line)
                if found:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(f"{header}: No such file or directory", result.stderr)


if __name__ == "__main__":
    BUILD = pathlib.Path(sys.argv[1]).resolve()
    unittest.main(argv=sys.argv[:1])
