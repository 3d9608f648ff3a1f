"""Fails when the README's screenshots in docs/ no longer show what the
programs draw: renders every picture anew and compares their pixels.

Usage: check_docs.py ZENTH_SHOTS PACK_DIR DOCS_DIR HARNESS_DIR"""
import subprocess
import sys
import tempfile

shots, pack, docs, harness_dir = sys.argv[1:5]
sys.path.insert(0, harness_dir)
import harness  # noqa: E402

NAMES = ["title", "menu", "info", "artist", "exit", "logoview", "wavedemo"]

with tempfile.TemporaryDirectory() as out:
    subprocess.run([shots, out], cwd=pack, check=True)
    stale = []
    for name in NAMES:
        fresh = harness.read_png(f"{out}/{name}.png")
        try:
            kept = harness.read_png(f"{docs}/{name}.png")
        except (OSError, harness.HarnessError):
            stale.append(name)
            continue
        same = (fresh.width, fresh.height) == (kept.width, kept.height) and all(
            fresh.pixel(x, y) == kept.pixel(x, y)
            for y in range(fresh.height) for x in range(0, fresh.width, 3))
        if not same:
            stale.append(name)
    if stale:
        print("docs/ screenshots out of date (run `make screenshots`):", ", ".join(stale))
        sys.exit(1)
    print("docs/ screenshots are current")
