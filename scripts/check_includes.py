#!/usr/bin/env python3
"""Checks every project include against the layer table of ARCHITECTURE.md.

A row of the table names a folder and, in its last cell, the folders and
headers (in backticks) that its code may include besides itself. A file
belongs to the row with the longest folder that holds it. The row
`app/features/<feature>/` stands for every feature: a feature may include its
own folder and what it builds on (the USES of its bn_feature line in
app/CMakeLists.txt, and what those use: a feature whole, or FEATURE/domain or
FEATURE/application for its layers up to that one) and the paths its line
SEES; inside it, domain/ includes no other layer, application/ and
presentation/ not data/, and application/ not presentation/. Of a feature it
uses, a layer sees the layers it sees of its own feature and its own kind
(domain: domain; application and data: domain and application; presentation:
those and presentation), never the used feature's data/.

Project headers are named from the project root in quotes: a header named in
angle brackets or by a path relative to the including file breaks the table
too, since it would escape the check.

Prints each include that breaks the table and exits 1 when there is one.
Usage: check_includes.py [PROJECT_ROOT]
"""
import pathlib
import posixpath
import re
import sys

PROJECT_TOPS = ("base/", "engine/", "protocol/", "app/", "host/", "tools/", "tests/", "bench/")
FEATURE_ROW = "app/features/<feature>/"
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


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


def feature_uses(root):
    text = (root / "app" / "CMakeLists.txt").read_text()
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


VISIBLE = {
    "domain": ("domain",),
    "application": ("domain", "application"),
    "data": ("domain", "application"),
    "presentation": ("domain", "application", "presentation"),
}


def used_folders(used, layer):
    """The folders a feature's LAYER may include for its USES closure."""
    visible = VISIBLE.get(layer, VISIBLE["presentation"])
    folders = []
    for u in used:
        name, _, upto = u.partition("/")
        if upto and name in used:
            continue
        offered = ("domain", "application")[: 1 + (upto == "application")] if upto else VISIBLE["presentation"]
        folders += [f"app/features/{name}/{l}/" for l in offered if l in visible]
    return folders


LAYER_MAY_NOT = {
    "domain": {"application", "data", "presentation"},
    "application": {"data", "presentation"},
    "presentation": {"data"},
    "data": {"presentation"},
}


def include_break(root, rel, kind, target):
    """Why an include escapes the table by its form, or None."""
    if kind == "<":
        return "names a project header in angle brackets" if target.startswith(PROJECT_TOPS) else None
    if target.startswith(PROJECT_TOPS):
        return None
    if ".." in target.split("/") or ("/" in target and (root / posixpath.dirname(rel) / target).is_file()):
        return "names a header by a path relative to the file; name it from the project root"
    return None


def allowed_for(rel, rows, folders, uses):
    """What REL may include, its own feature folder and its feature layer."""
    feature = re.match(r"app/features/([^/]+)/(?:([a-z]+)/)?", rel)
    if feature and FEATURE_ROW in rows:
        own, layer = f"app/features/{feature.group(1)}/", feature.group(2)
        used = used_folders(uses.get(feature.group(1), ()), layer)
        return [own] + rows[FEATURE_ROW] + used + SEES.get(feature.group(1), []), own, layer
    row = next((f for f in folders if rel.startswith(f)), None)
    if row is None:
        return None, None, None
    return [row] + rows[row], None, None


def check_file(root, path, rel, allowed, own, layer):
    breaks = []
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, target = m.groups()
        form = include_break(root, rel, kind, target)
        if form:
            breaks.append(f"{rel}:{number}: {form}: {target}")
            continue
        if kind == "<" or not target.startswith(PROJECT_TOPS):
            continue
        ok = any(target == a or (a.endswith("/") and target.startswith(a)) for a in allowed)
        if ok and own and layer in LAYER_MAY_NOT and target.startswith(own):
            other = target[len(own) :].split("/")[0]
            ok = other not in LAYER_MAY_NOT[layer]
        if not ok:
            breaks.append(f"{rel}:{number}: includes {target}")
    return breaks


def check(root):
    """Every include of the tree at ROOT that breaks its layer table."""
    rows = table_rows((root / "ARCHITECTURE.md").read_text())
    if not rows:
        raise ValueError("no layer table found in ARCHITECTURE.md")
    SEES.clear()
    uses = feature_uses(root)
    folders = sorted((f for f in rows if f != FEATURE_ROW), key=len, reverse=True)
    breaks = []
    for path in sorted(root.glob("**/*")):
        rel = path.relative_to(root).as_posix()
        if path.suffix not in (".cpp", ".h") or rel.split("/")[0].startswith("build"):
            continue
        allowed, own, layer = allowed_for(rel, rows, folders, uses)
        if allowed is not None:
            breaks += check_file(root, path, rel, allowed, own, layer)
    return breaks


def main(argv):
    root = pathlib.Path(argv[1]).resolve() if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    try:
        breaks = check(root)
    except ValueError as error:
        print(f"check_includes: {error}")
        return 1
    for b in breaks:
        print(b)
    if breaks:
        print(f"check_includes: {len(breaks)} include(s) break the layer table of ARCHITECTURE.md")
        return 1
    print("check_includes: every include keeps to the layer table of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
