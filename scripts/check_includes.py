#!/usr/bin/env python3
"""Checks every project include against the layer table of ARCHITECTURE.md.

A row of the table names a folder and, in its last cell, the folders and
headers (in backticks) that its code may include besides itself. A file
belongs to the row with the longest folder that holds it. The row
`app/features/<feature>/` stands for every feature: a feature may include its
own folder and what it builds on (the USES of its bn_feature line in
app/CMakeLists.txt, and what those use: a feature whole, or FEATURE/domain or
FEATURE/application for its layers up to that one) and the paths its line
SEES; inside it, domain/
includes no other layer, application/ and presentation/ not data/, and
application/ not presentation/.

Prints each include that breaks the table and exits 1 when there is one.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROJECT_TOPS = ("base/", "engine/", "protocol/", "app/", "host/")
FEATURE_ROW = "app/features/<feature>/"


def table_rows(text):
    rows = {}
    in_table = False
    for line in text.splitlines():
        if line.startswith("| folder |"):
            in_table = True
            continue
        if in_table:
            if not line.startswith("|"):
                break
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3 or set(cells[0]) <= {"-", " "}:
                continue
            folder = re.findall(r"`([^`]+)`", cells[0])
            if not folder:
                continue
            allowed = [a for a in re.findall(r"`([^`]+)`", cells[-1]) if "/" in a]
            rows[folder[0]] = allowed
    return rows


SEES = {}


def feature_uses():
    text = (ROOT / "app" / "CMakeLists.txt").read_text()
    direct = {}
    for m in re.finditer(r"bn_feature\((\w+)([^)]*)\)", text, re.S):
        words = m.group(2).split()
        uses, sees, on = [], [], None
        for w in words:
            if w in ("USES", "SEES"):
                on = w
            elif w.isupper():
                on = None
            elif on == "USES":
                uses.append(w)
            elif on == "SEES":
                sees.append(w)
        direct[m.group(1)] = uses
        SEES[m.group(1)] = sees

    def closure(name, seen=None):
        seen = set() if seen is None else seen
        for u in direct.get(name, []):
            if u not in seen:
                seen.add(u)
                closure(u.split("/")[0], seen)
        return seen

    return {name: closure(name) for name in direct}


def used_folders(used):
    """The folders a feature may include for its USES closure."""
    folders = []
    for u in used:
        name, _, layer = u.partition("/")
        if not layer:
            folders.append(f"app/features/{name}/")
        elif name not in used:
            folders += [f"app/features/{name}/{l}/" for l in ("domain", "application")[: 1 + (layer == "application")]]
    return folders


LAYER_MAY_NOT = {
    "domain": {"application", "data", "presentation"},
    "application": {"data", "presentation"},
    "presentation": {"data"},
    "data": {"presentation"},
}


def main():
    rows = table_rows((ROOT / "ARCHITECTURE.md").read_text())
    if not rows:
        print("check_includes: no layer table found in ARCHITECTURE.md")
        return 1
    uses = feature_uses()
    folders = sorted((f for f in rows if f != FEATURE_ROW), key=len, reverse=True)
    breaks = []
    for path in sorted(ROOT.glob("**/*")):
        rel = path.relative_to(ROOT).as_posix()
        if path.suffix not in (".cpp", ".h") or rel.split("/")[0].startswith("build"):
            continue
        feature = re.match(r"app/features/([^/]+)/(?:([a-z]+)/)?", rel)
        row = next((f for f in folders if rel.startswith(f)), None)
        if feature and FEATURE_ROW in rows:
            own = f"app/features/{feature.group(1)}/"
            allowed = [own] + rows[FEATURE_ROW] + used_folders(uses.get(feature.group(1), ())) + SEES.get(feature.group(1), [])
            layer = feature.group(2)
        elif row is not None:
            allowed = [row] + rows[row]
            own, layer = None, None
        else:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m or not m.group(1).startswith(PROJECT_TOPS):
                continue
            target = m.group(1)
            ok = any(target == a or (a.endswith("/") and target.startswith(a)) for a in allowed)
            if ok and own and layer in LAYER_MAY_NOT and target.startswith(own):
                other = target[len(own):].split("/")[0]
                ok = other not in LAYER_MAY_NOT[layer]
            if not ok:
                breaks.append(f"{rel}:{number}: includes {target}")
    for b in breaks:
        print(b)
    if breaks:
        print(f"check_includes: {len(breaks)} include(s) break the layer table of ARCHITECTURE.md")
        return 1
    print("check_includes: every include keeps to the layer table of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
