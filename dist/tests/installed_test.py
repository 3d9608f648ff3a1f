"""End to end: the pack as installed (cmake --install into a DESTDIR, or the
Debian package unpacked with dpkg-deb -x), run from there.

Usage: installed_test.py ROOT BINDIR DATADIR MODULEDIR REPO [--package]

ROOT is the staged root, BINDIR, DATADIR and MODULEDIR the programs', the
data's and the run-time modules' folders in it (usr/bin, usr/share/zenth-pack
and usr/lib/zenth-pack for an install, usr/games, usr/share/games/zenth-pack
and usr/lib/games/zenth-pack for the package). --package: ROOT is the
unpacked .deb (its copyright instead of LICENSE, the files compressed).

- The files: every command, the data, desktop entries, icons at every size,
  the metainfo, the manual pages, the README.
- wavedemo and logoview started from an empty folder find the installed
  data; from a folder holding a picture of its own, that one is shown; both
  also after the whole install is moved elsewhere (found from the
  executable, no path compiled in).
- Started without a terminal (as from the desktop's menu): a screenshot
  goes to XDG_PICTURES_DIR and the title says where; ZENTHAPP opens its
  window, its record goes to $XDG_DATA_HOME/zenth-pack/ARTIST.APP and its
  last line says so.
- ZENTHAPP's window is its module from the installed module folder, also
  after the install is moved; without the module it says so in one line
  and ends with 1.
"""

import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(sys.argv[1])
BINDIR, DATADIR, MODULEDIR, REPO = sys.argv[2:6]
PACKAGE = "--package" in sys.argv[6:]
del sys.argv[1:]
sys.path.insert(0, os.path.join(REPO, "tools", "e2e"))
import harness  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)
MODULE = "zenth-window.so"


def program(name, root=ROOT):
    return os.path.join(root, BINDIR, name)


def write_pcx(path, colour_index, rgb):
    """A 320 x 200 PCX (version 5) of one colour, palette entry colour_index = rgb."""
    header = bytearray(128)
    header[0], header[1], header[2], header[3] = 10, 5, 1, 8
    struct.pack_into("<HHHH", header, 4, 0, 0, 319, 199)
    header[65] = 1
    struct.pack_into("<H", header, 66, 320)
    runs = bytearray()
    for _ in range(200):
        for _ in range(320 // 63):
            runs += bytes([0xC0 | 63, colour_index])
        runs += bytes([0xC0 | (320 % 63), colour_index])
    palette = bytearray(768)
    palette[colour_index * 3:colour_index * 3 + 3] = bytes(rgb)
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(runs) + b"\x0c" + bytes(palette))


def write_logo(path, colour_index, rgb6):
    """A zenth.v of one colour: palette entry colour_index = rgb6 (6-bit), all pixels it."""
    palette = bytearray(768)
    palette[colour_index * 3:colour_index * 3 + 3] = bytes(rgb6)
    with open(path, "wb") as f:
        f.write(bytes(palette) + bytes([colour_index]) * 64000)


def colours(image):
    """The distinct colours of an image and the commonest one."""
    counts = {}
    for y in range(image.height):
        row = image.row(y)
        for x in range(0, len(row), 3):
            px = row[x:x + 3]
            counts[px] = counts.get(px, 0) + 1
    common = max(counts, key=counts.get)
    return len(counts), tuple(common), counts[common] / (image.width * image.height)


def maps(app):
    """What the program has mapped, as /proc shows it."""
    with open(f"/proc/{app.proc.pid}/maps") as f:
        return f.read()


def window_name(app):
    r = subprocess.run(["xdotool", "getwindowname", str(app.window)], env=app.display.env,
                       capture_output=True, text=True)
    return r.stdout.strip()


class Installed(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zenth-installed-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def test_files(self):
        share = os.path.join(ROOT, "usr", "share")
        expect = [program(p) for p in ("zenthapp", "wavedemo", "logoview", "ansirender")]
        expect += [os.path.join(ROOT, DATADIR, f) for f in ("quazmor.pcx", "zenth.v")]
        expect.append(os.path.join(ROOT, MODULEDIR, MODULE))
        expect += [os.path.join(share, "applications", f"{p}.desktop") for p in ("zenthapp", "wavedemo", "logoview")]
        expect += [os.path.join(share, "icons", "hicolor", f"{s}x{s}", "apps", f"{p}.png")
                   for s in SIZES for p in ("zenthapp", "wavedemo", "logoview")]
        expect.append(os.path.join(share, "metainfo", "org.example.zenth_pack.metainfo.xml"))
        gz = ".gz" if PACKAGE else ""
        expect += [os.path.join(share, "man", "man6", f"{p}.6{gz}") for p in ("zenthapp", "wavedemo", "logoview")]
        expect.append(os.path.join(share, "man", "man1", f"ansirender.1{gz}"))
        doc = os.path.join(share, "doc", "zenth-pack")
        expect += [os.path.join(doc, f) for f in (("README.md.gz", "copyright") if PACKAGE else ("README.md", "LICENSE"))]
        for path in expect:
            self.assertTrue(os.path.isfile(path), path)
        for name in ("zenthapp", "wavedemo", "logoview", "ansirender"):
            self.assertTrue(os.access(program(name), os.X_OK), name)
        for size in SIZES:
            with open(os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "zenthapp.png"), "rb") as f:
                head = f.read(24)
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))
        if PACKAGE:
            with gzip.open(os.path.join(share, "man", "man6", "zenthapp.6.gz"), "rt") as f:
                self.assertIn("--record-dir", f.read().replace("\\-", "-"))

    def test_version_and_help_run_from_the_install(self):
        for name in ("zenthapp", "wavedemo", "logoview", "ansirender"):
            with self.subTest(program=name):
                r = subprocess.run([program(name), "--version"], capture_output=True, text=True,
                                   stdin=subprocess.DEVNULL, timeout=10,
                                   env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
                self.assertEqual(r.returncode, 0, r)
                self.assertRegex(r.stdout, rf"^{name} \(zenth pack\) \d")

    def logo_shot(self, display, cwd, root=ROOT, env=None):
        """logoview's first screen from cwd as a screenshot, and its exit after two keys."""
        pics = self.folder("pics-" + os.path.basename(cwd))
        app = display.start([program("logoview", root)], cwd=cwd, env=dict(env or {}, XDG_PICTURES_DIR=pics))
        app.wait_window()
        time.sleep(0.3)
        app.key("F12")
        shot = app.wait_for(lambda: [os.path.join(pics, n) for n in os.listdir(pics) if n.endswith(".png")],
                            10, "the screenshot in XDG_PICTURES_DIR")[0]
        title = app.wait_for(lambda: "saved" in window_name(app) and window_name(app), 5, "the title naming it")
        self.assertEqual(title, f"logoview - saved {shot}")
        image = harness.read_png(shot)
        app.key("space")
        time.sleep(0.2)
        app.key("space")
        result = app.wait(timeout=10)
        self.assertEqual(result.code, 0, result.stderr)
        self.assertEqual([n for n in os.listdir(cwd) if n.endswith(".png")], [], "nothing saved here")
        return image

    def test_logoview_finds_its_logo_and_a_dropped_in_one_wins(self):
        empty = self.folder("empty")
        own = self.folder("own")
        write_logo(os.path.join(own, "zenth.v"), 7, (63, 0, 0))
        moved = os.path.join(self.work, "moved", "elsewhere")
        shutil.copytree(ROOT, moved, symlinks=True)
        with harness.Display() as display:
            installed = self.logo_shot(display, empty)
            count, _, _ = colours(installed)
            self.assertGreater(count, 100, "the installed logo has its many colours")
            mine = self.logo_shot(display, own)
            self.assertEqual(colours(mine)[1:], ((255, 0, 0), 1.0), "the folder's own zenth.v is shown")
            relocated = self.logo_shot(display, self.folder("empty2"), root=moved)
            self.assertEqual(relocated.row(100), installed.row(100), "found from the moved install")

    def test_wavedemo_finds_its_picture_and_a_dropped_in_one_wins(self):
        empty = self.folder("empty")
        own = self.folder("own")
        write_pcx(os.path.join(own, "quazmor.pcx"), 9, (0, 255, 0))
        with harness.Display() as display:
            for cwd, check in ((empty, "installed"), (own, "own")):
                pics = self.folder("pics-" + check)
                app = display.start([program("wavedemo")], cwd=cwd, env={"XDG_PICTURES_DIR": pics})
                app.wait_window()
                app.key("space")
                time.sleep(1.0)
                app.key("F12")
                shot = app.wait_for(lambda: [os.path.join(pics, n) for n in os.listdir(pics)], 10, "the screenshot")[0]
                image = harness.read_png(shot)
                self.assertEqual((image.width, image.height), (320, 200))
                count, common, share = colours(image)
                if check == "installed":
                    self.assertGreater(count, 100, "the installed picture is shown")
                else:
                    self.assertEqual((common, share), ((0, 255, 0), 1.0), "the folder's own picture is shown")
                app.key("Escape")
                self.assertEqual(app.wait(timeout=15).code, 0)

    def test_zenthapp_from_the_menu_saves_in_the_users_folder(self):
        data_home = self.folder("data")
        cwd = self.folder("started-here")
        with harness.Display() as display:
            app = display.start([program("zenthapp")], cwd=cwd, env={"XDG_DATA_HOME": data_home})
            app.wait_window()
            self.assertIn(os.path.join(ROOT, MODULEDIR, MODULE), maps(app))
            app.key("x")
            app.key("Return")
            for i in range(17):
                app.type(f"m{i + 1}")
                app.key("Return")
            app.type("from the menu")
            app.key(*["Return"] * 10)
            app.key("space")
            app.key("Down", "Down", "Down", "Return")
            result = app.wait(timeout=60)
        self.assertEqual(result.code, 0, result.stderr)
        record = os.path.join(data_home, "zenth-pack", "ARTIST.APP")
        fields = [f"m{i + 1}" for i in range(17)] + ["from the menu"] + [""] * 9
        with open(record, "rb") as f:
            self.assertEqual(f.read(), (",".join(f'"{x}"' for x in fields) + "\r\n").encode())
        self.assertEqual(os.listdir(cwd), [])
        self.assertEqual(result.stdout.rstrip("\n").split("\n")[-1], f"The application was saved as {record}")

    def test_zenthapp_moved_finds_its_window_and_without_it_says_so(self):
        moved = os.path.join(self.work, "moved", "elsewhere")
        shutil.copytree(ROOT, moved, symlinks=True)
        cwd = self.folder("here")
        with harness.Display() as display:
            app = display.start([program("zenthapp", moved)], cwd=cwd)
            app.wait_window()
            self.assertIn(os.path.join(moved, MODULEDIR, MODULE), maps(app))
            self.assertNotIn(os.path.join(ROOT, MODULEDIR), maps(app))
            app.key("space")
            app.close()
            result = app.wait(timeout=15)
            self.assertEqual(result.code, 0, result)
            self.assertIn("a p p l i c a t i o n", result.stdout)

            os.remove(os.path.join(moved, MODULEDIR, MODULE))
            r = subprocess.run([program("zenthapp", moved)], cwd=cwd, env=display.env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
        self.assertEqual(r.returncode, 1, r)
        self.assertEqual(r.stdout, "")
        self.assertEqual(r.stderr.splitlines(), [
            "zenthapp: needs a terminal or a display; tried the terminal (standard input is not a "
            f"terminal) and a window (cannot find {MODULE} in {os.path.join(moved, BINDIR, MODULE)}, "
            f"{os.path.join(moved, MODULEDIR, MODULE)})"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
