#!/usr/bin/env python3
"""scripts/check_includes.py against a small tree with the project's real
layer table: each forbidden include is reported, each allowed one is not."""
import importlib.util
import pathlib
import shutil
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
spec = importlib.util.spec_from_file_location("check_includes", SOURCE / "scripts" / "check_includes.py")
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)

# Features of the fixture: "user" uses "used" whole and "other" up to its
# application layer.
FEATURES = """
bn_feature(used)
bn_feature(other)
bn_feature(user USES used other/application LINKS Qt6::Widgets)
"""

U = "app/features/user"

# (file, include line, reported?)
CASES = [
    ("engine/Case.cpp", '#include "app/core/state/Future.h"', True),
    ("engine/Case.cpp", '#include "base/Fd.h"', False),
    ("base/Case.cpp", '#include "host/src/errors/HostErrors.h"', True),
    ("protocol/Case.cpp", '#include "app/services/HostChannels.h"', True),
    ("app/core/state/Case.cpp", '#include "app/features/used/domain/Thing.h"', True),
    ("app/services/Case.cpp", '#include "app/features/used/application/Thing.h"', True),
    ("app/services/Case.cpp", '#include "app/core/state/Future.h"', False),
    ("app/app/Case.cpp", '#include "tools/phonesim/src/SimulatedPhoneHost.h"', True),
    (f"{U}/presentation/Case.cpp", '#include "tools/phonesim/src/SimulatedPhoneHost.h"', True),
    (f"{U}/presentation/Case.cpp", '#include "tests/support/TestSupport.h"', True),
    ("host/src/library/Case.cpp", '#include "host/src/errors/HostErrors.h"', False),
    ("host/src/library/Case.cpp", '#include "host/src/bridge/Failure.h"', True),
    ("host/src/library/Case.cpp", '#include "../bridge/Failure.h"', True),
    ("host/src/library/Case.cpp", '#include "../errors/HostErrors.h"', True),
    ("host/src/library/Case.cpp", '#include "Sibling.h"', False),
    ("host/src/library/Case.cpp", "#include <host/src/bridge/Failure.h>", True),
    ("host/src/library/Case.cpp", "#include <host/src/errors/HostErrors.h>", True),
    ("host/src/library/Case.cpp", "#include <QString>", False),
    ("host/src/errors/Case.cpp", '#include "host/src/storage/SystemFolders.h"', True),
    (f"{U}/presentation/Case.cpp", '#include "../data/Store.h"', True),
    (f"{U}/presentation/Case.cpp", '#include "app/features/user/data/Store.h"', True),
    # What a whole used feature shows depends on the user's layer.
    (f"{U}/presentation/Case.cpp", '#include "app/features/used/presentation/Page.h"', False),
    (f"{U}/application/Case.cpp", '#include "app/features/used/presentation/Page.h"', True),
    (f"{U}/application/Case.cpp", '#include "app/features/used/application/Thing.h"', False),
    (f"{U}/domain/Case.cpp", '#include "app/features/used/application/Thing.h"', True),
    (f"{U}/domain/Case.cpp", '#include "app/features/used/domain/Value.h"', False),
    (f"{U}/data/Case.cpp", '#include "app/features/used/presentation/Page.h"', True),
    (f"{U}/presentation/Case.cpp", '#include "app/features/used/data/Store.h"', True),
    # A feature used up to its application layer.
    (f"{U}/presentation/Case.cpp", '#include "app/features/other/application/Thing.h"', False),
    (f"{U}/presentation/Case.cpp", '#include "app/features/other/presentation/Page.h"', True),
    (f"{U}/data/Case.cpp", '#include "app/features/other/application/Thing.h"', False),
    (f"{U}/domain/Case.cpp", '#include "app/features/other/application/Thing.h"', True),
    # A feature not used at all.
    (f"{U}/presentation/Case.cpp", '#include "app/features/unused/domain/Value.h"', True),
]


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="check_includes_"))
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copy(SOURCE / "ARCHITECTURE.md", self.root / "ARCHITECTURE.md")
        (self.root / "app").mkdir()
        (self.root / "app" / "CMakeLists.txt").write_text(FEATURES)
        for header in ("host/src/library/Sibling.h", "host/src/bridge/Failure.h", "host/src/errors/HostErrors.h",
                       f"{U}/data/Store.h"):
            self.write(header, "#pragma once\n")

    def write(self, rel, text):
        path = self.root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def test_each_include_is_judged_by_the_table(self):
        for file, include, reported in CASES:
            with self.subTest(file=file, include=include):
                self.write(file, include + "\n")
                breaks = check_includes.check(self.root)
                (self.root / file).unlink()
                self.assertEqual([b.startswith(f"{file}:1:") for b in breaks], [True] if reported else [])

    def test_the_report_names_the_file_line_and_header(self):
        self.write("engine/Case.cpp", '// codec\n#include "base/Fd.h"\n#include "app/core/state/Future.h"\n')
        self.assertEqual(check_includes.check(self.root), ["engine/Case.cpp:3: includes app/core/state/Future.h"])

    def test_a_tree_without_a_table_is_refused(self):
        (self.root / "ARCHITECTURE.md").write_text("# no table\n")
        self.assertEqual(check_includes.main(["check_includes.py", str(self.root)]), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
