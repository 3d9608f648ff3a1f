"""The release archive (tools/release/make_release.py): what it lists, its
FILE_ID.DIZ and NFO, that it comes out the same twice, and the programs
run from it: unzipped into an empty folder, ZENTHAPP in a pseudo-terminal
and in a window of its own (its module beside it), wavedemo and logoview in
windows on an Xvfb of the test's own.

Usage: release_test.py SOURCE_DIR PACK_DIR WEB_DIR   (the archive's tests)
       release_test.py SOURCE_DIR --texts            (the DIZ and NFO only)
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile

SOURCE = PACK = WEB = None
TEXTS_ONLY = False


def tool(*args, env=None):
    script = os.path.join(SOURCE, "tools", "release", "make_release.py")
    return subprocess.run([sys.executable, script, *args], capture_output=True, text=True,
                          timeout=300, env=env)


def make_archive(out, *extra, epoch="1703462400"):
    env = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
    r = tool("--source", SOURCE, "--pack", PACK, "--web", WEB, "--out", out, *extra, env=env)
    return r


class Texts(unittest.TestCase):
    """The DIZ and NFO the templates make, and the rules they are held to."""

    def render(self, template, columns, lines):
        sys.path.insert(0, os.path.join(SOURCE, "tools", "release"))
        import make_release
        return make_release.text_file(os.path.join(SOURCE, "tools", "release", template),
                                      {"version": make_release.version(SOURCE)}, columns, lines,
                                      template)

    def test_diz_and_nfo_keep_their_limits(self):
        diz = self.render("FILE_ID.DIZ.in", 45, 10)
        rows = diz.split(b"\r\n")[:-1]
        self.assertLessEqual(len(rows), 10)
        self.assertTrue(all(len(r) <= 45 for r in rows))
        self.assertIn(b"v1.0", diz.split(b"\r\n")[0])  # the version of CMakeLists.txt
        nfo = self.render("ZENTH.NFO.in", 80, None)
        self.assertTrue(all(len(r) <= 80 for r in nfo.split(b"\r\n")))
        self.assertNotIn(b"\n", nfo.replace(b"\r\n", b""))

    def test_the_diz_check_names_what_is_wrong(self):
        cases = [
            (b"x" * 45 + b"\r\n", None),
            (b"x" * 46 + b"\r\n", "line 1 is 46 columns, at most 45"),
            (b"a\r\n" * 11, "11 lines, at most 10"),
            (b"tab\there\r\n", "control byte 09h"),
            (b"\xdb\xb2\xb1\xb0 cp437 blocks\r\n", None),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for data, problem in cases:
                with self.subTest(data=data[:20]):
                    path = os.path.join(tmp, "FILE_ID.DIZ")
                    with open(path, "wb") as f:
                        f.write(data)
                    r = tool("--check-diz", path)
                    if problem is None:
                        self.assertEqual(r.returncode, 0, r.stderr)
                    else:
                        self.assertEqual(r.returncode, 1)
                        self.assertIn(problem, r.stderr)


def run_zenthapp(folder):
    """ZENTHAPP from the folder in a pseudo-terminal of 80 x 25: a key at the
    pause prompt, then "4" and Enter in the menu. Its exit code and output."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def child_setup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    env = dict(os.environ, TERM="xterm-256color")
    env.pop("DISPLAY", None)
    proc = subprocess.Popen([os.path.join(folder, "ZENTHAPP")], cwd=folder, stdin=slave,
                            stdout=slave, stderr=slave, env=env, preexec_fn=child_setup)
    os.close(slave)
    out = bytearray()

    def read_for(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            r, _, _ = select.select([master], [], [], 0.05)
            if r:
                try:
                    out.extend(os.read(master, 65536))
                except OSError:
                    return
    try:
        read_for(1.5)
        os.write(master, b" ")      # ends the pause prompt once its animation is over
        read_for(4.0)
        os.write(master, b"4\r")    # quit application
        deadline = time.monotonic() + 20
        while proc.poll() is None and time.monotonic() < deadline:
            read_for(0.2)
        read_for(0.3)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
        proc.wait(timeout=10)
        os.close(master)
    return proc.returncode, bytes(out)


class Archive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zenth-release-test-")
        r = make_archive(os.path.join(cls.tmp, "a"))
        assert r.returncode == 0, r.stderr
        cls.zip = r.stdout.strip()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_listing(self):
        self.assertTrue(self.zip.endswith("zenth-pack-1.0.zip"), self.zip)
        with zipfile.ZipFile(self.zip) as z:
            infos = z.infolist()
            names = [i.filename for i in infos]
            self.assertEqual(names, sorted(names))
            for want in ("ZENTHAPP", "wavedemo", "logoview", "zenth-window.so", "quazmor.pcx", "zenth.v",
                         "README.md", "LICENSE", "FILE_ID.DIZ", "ZENTH.NFO", "web/index.html",
                         "web/ZENTHAPP.wasm", "web/wavedemo.js", "web/zenth.v"):
                self.assertIn(want, names)
            self.assertFalse([n for n in names if n.startswith("/") or ".." in n])
            for i in infos:
                self.assertEqual(i.date_time, (2023, 12, 25, 0, 0, 0), i.filename)
                mode = (i.external_attr >> 16) & 0o777
                self.assertEqual(mode, 0o755 if i.filename in ("ZENTHAPP", "wavedemo", "logoview")
                                 else 0o644, i.filename)
                self.assertEqual(i.extra, b"", i.filename)
            with open(os.path.join(PACK, "zenth.v"), "rb") as f:
                self.assertEqual(z.read("zenth.v"), f.read())
            self.assertEqual(z.read("FILE_ID.DIZ").split(b"\r\n")[0].strip()[:4], b"\xb0\xb1\xb2\xdb")
            for name in ("ZENTHAPP", "zenth-window.so"):
                self.assertNotIn(b"/work/", z.read(name), name)  # stripped: no build paths

    def test_the_same_inputs_give_the_same_bytes(self):
        again = make_archive(os.path.join(self.tmp, "b"))
        self.assertEqual(again.returncode, 0, again.stderr)
        with open(self.zip, "rb") as f, open(again.stdout.strip(), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_a_group_s_own_pictures(self):
        pcx, logo = os.path.join(self.tmp, "own.pcx"), os.path.join(self.tmp, "own.v")
        with open(pcx, "wb") as f:
            f.write(b"\x0a\x05own picture")
        with open(logo, "wb") as f:
            f.write(b"\x01" * 64768)
        r = make_archive(os.path.join(self.tmp, "own"), "--quazmor", pcx, "--logo", logo)
        self.assertEqual(r.returncode, 0, r.stderr)
        with zipfile.ZipFile(r.stdout.strip()) as z:
            for name in ("quazmor.pcx", "web/quazmor.pcx"):
                self.assertEqual(z.read(name), b"\x0a\x05own picture")
            for name in ("zenth.v", "web/zenth.v"):
                self.assertEqual(z.read(name), b"\x01" * 64768)

    def test_a_diz_over_its_limits_stops_the_release(self):
        bad = os.path.join(self.tmp, "bad.diz")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("zenth pack v{version} " + "." * 40 + "\n")
        r = make_archive(os.path.join(self.tmp, "c"), "--diz", bad)
        self.assertEqual(r.returncode, 1)
        self.assertIn("at most 45", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "c", "zenth-pack-1.0.zip")))

    def test_the_programs_run_from_the_unzipped_folder(self):
        folder = os.path.join(self.tmp, "unzipped")
        os.makedirs(folder)
        self.assertEqual(os.listdir(folder), [])
        subprocess.run(["unzip", "-q", self.zip, "-d", folder], check=True, timeout=60)

        code, out = run_zenthapp(folder)
        self.assertEqual(code, 0, out[-2000:])
        self.assertIn(b"kid tested, mother approved!", out)

        sys.path.insert(0, os.path.join(SOURCE, "tools", "e2e"))
        sys.path.insert(0, os.path.join(SOURCE, "wavedemo", "tests"))
        import harness
        import wave_picture
        picture = wave_picture.picture_rows(os.path.join(folder, "quazmor.pcx"))
        with harness.Display() as display:
            # Without a terminal ZENTHAPP opens its window from the module beside it.
            app = display.start([os.path.join(folder, "ZENTHAPP")], cwd=folder)
            app.wait_window()
            app.key("space")
            app.close()
            result = app.wait(timeout=20)
            self.assertEqual(result.code, 0, result)
            self.assertIn("a p p l i c a t i o n", result.stdout)

            demo = display.start([os.path.join(folder, "wavedemo")], cwd=folder)
            demo.wait_window()
            demo.screenshot_until(lambda im: not wave_picture.is_graphics(im), what="the keys screen")
            demo.keydown("space")  # starts the demo, and held shows the picture unbent
            demo.screenshot_until(lambda im: wave_picture.is_graphics(im)
                                  and wave_picture.rows(im.rgb) == picture,
                                  what="the unzipped quazmor.pcx")
            demo.keyup("space")
            demo.key("Escape")
            self.assertEqual(demo.wait(timeout=20).code, 0)

            with open(os.path.join(folder, "zenth.v"), "rb") as f:
                data = f.read()
            dac = [bytes((v << 2) | (v >> 4) for v in data[3 * i:3 * i + 3]) for i in range(256)]
            shown = b"".join(dac[p] for p in data[768:768 + 64000])
            logo = display.start([os.path.join(folder, "logoview")], cwd=folder)
            logo.wait_window()
            logo.screenshot_until(lambda im: im.rgb == shown, what="the unzipped zenth.v")
            logo.key("space")
            time.sleep(0.3)
            logo.key("q")
            result = logo.wait(timeout=20)
            self.assertEqual(result.code, 0, result)
            self.assertIn("zenth", result.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SOURCE = os.path.abspath(sys.argv.pop(1))
    if sys.argv[1] == "--texts":
        sys.argv.pop(1)
        TEXTS_ONLY = True
    else:
        PACK, WEB = (os.path.abspath(sys.argv.pop(1)) for _ in range(2))
    suite = unittest.TestSuite()
    loader = unittest.defaultTestLoader
    suite.addTests(loader.loadTestsFromTestCase(Texts))
    if not TEXTS_ONLY:
        suite.addTests(loader.loadTestsFromTestCase(Archive))
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
