#!/usr/bin/env python3
"""What the user waits for in the real window: starts BRIGHTNOOK with HOME
(whose home folder is already granted) on $DISPLAY with no saved library,
clicks Overview's "Duplicate files" card, and prints the seconds from the
click until the library index holds the comparison (walk, its save, the
comparison and its save: the review shows the groups in the same turn of
the window's event loop), or "failed".

  window_click.py BRIGHTNOOK HOME [cold]

cold: the page cache is dropped before the window starts (root only).
The card is clicked where the Overview of a 1200x800 window shows it, the
window moved to the screen's corner; xdotool does the clicking.
"""
import os
import signal
import subprocess
import sys
import time

CARD = ("358", "519")  # "Duplicate files" on the Overview, in window coordinates

program, home = sys.argv[1], sys.argv[2]
cold = len(sys.argv) > 3 and sys.argv[3] == "cold"
saved = os.path.join(home, ".local/share/BrightNook/SavedScans")
index = os.path.join(saved, "library-scan.json")
for name in ("library-scan.json", "last-scan.json"):
    try:
        os.unlink(os.path.join(saved, name))
    except FileNotFoundError:
        pass


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def main_window():
    """The program's top-level window (not Qt's 1x1 helper windows)."""
    for _ in range(600):
        for window in xdo("search", "--name", "^BrightNook$").split():
            size = xdo("getwindowgeometry", window).split("Geometry:")[-1].strip()
            width, _, height = size.partition("x")
            if width.isdigit() and height.isdigit() and int(width) > 100 and int(height) > 100:
                return window
        time.sleep(0.1)
    return None


if cold:
    subprocess.run(["sync"], check=False)
    with open("/proc/sys/vm/drop_caches", "w") as drop:
        drop.write("3\n")
proc = subprocess.Popen([program], env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
done = None
try:
    window = main_window()
    if window:
        xdo("windowmove", window, "0", "0")
        time.sleep(2)  # the pages the shell makes after its first paint
        start = time.monotonic()
        xdo("mousemove", "--window", window, *CARD, "click", "1")
        seen = None
        while done is None and time.monotonic() - start < 1800:
            try:
                status = os.stat(index)
                if (status.st_ino, status.st_mtime_ns) != seen:
                    seen = (status.st_ino, status.st_mtime_ns)
                    with open(index, "rb") as f:
                        if b'"duplicatesChecked":true' in f.read():
                            done = time.monotonic() - start
            except FileNotFoundError:
                pass
            time.sleep(0.005)
finally:
    proc.send_signal(signal.SIGTERM)
    proc.wait()
print("%.3f" % done if done is not None else "failed")
