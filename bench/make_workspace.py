#!/usr/bin/env python3
"""Builds a synthetic developer home: about 200 Flutter, Gradle and Xcode
projects with their generated folders, about 200,000 files in all, plus the
shared Gradle and Xcode caches.

    make_workspace.py HOME [PROJECTS] [FILES_PER_PROJECT]
"""
import os
import sys

home = sys.argv[1]
projects = int(sys.argv[2]) if len(sys.argv) > 2 else 200
per_project = int(sys.argv[3]) if len(sys.argv) > 3 else 950
payload = b"x" * 700


def fill(folder, count, fan=40):
    """`count` small files spread over sub-folders of `fan` files each."""
    for i in range(count):
        sub = os.path.join(folder, "d%03d" % (i // fan))
        if i % fan == 0:
            os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "f%05d.o" % i), "wb") as f:
            f.write(payload[: 100 + (i * 37) % 600])


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


dev = os.path.join(home, "Developer")
for n in range(projects):
    project = os.path.join(dev, "group%02d" % (n % 10), "project%03d" % n)
    kind = n % 3
    write(os.path.join(project, "src", "main.txt"), "source\n")
    if kind == 0:  # Flutter
        write(os.path.join(project, "pubspec.yaml"),
              "name: app%d\ndependencies:\n  flutter:\n    sdk: flutter\n" % n)
        fill(os.path.join(project, "build"), per_project * 6 // 10)
        fill(os.path.join(project, ".dart_tool"), per_project * 3 // 10)
        fill(os.path.join(project, "android", ".gradle"), per_project // 10)
    elif kind == 1:  # Gradle
        write(os.path.join(project, "settings.gradle"), "rootProject.name = 'p%d'\n" % n)
        fill(os.path.join(project, "build"), per_project * 7 // 10)
        fill(os.path.join(project, ".gradle"), per_project * 3 // 10)
    else:  # Xcode
        write(os.path.join(project, "App.xcodeproj", "project.pbxproj"), "// !$*UTF8*$!\n")
        fill(os.path.join(project, "build"), per_project)

fill(os.path.join(home, ".gradle", "caches"), 5000)
fill(os.path.join(home, ".gradle", "wrapper", "dists"), 1000)
derived = os.path.join(home, "Library", "Developer", "Xcode", "DerivedData")
fill(os.path.join(derived, "ModuleCache.noindex"), 2000)
app = os.path.join(derived, "App-abc")
write(os.path.join(app, "info.plist"), "<plist/>\n")
fill(os.path.join(app, "Build"), 2000)
