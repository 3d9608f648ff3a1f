"""The desktop entries, the AppStream metainfo, the icons and the manual
pages the build made, held to their checkers and to the programs.

Usage: validate_test.py DIST_DIR PACK_DIR

- desktop-file-validate and `appstreamcli validate --no-net` find nothing.
- Each manual page renders with `man -l` and `groff -ww` without a warning,
  and names every option the program's --help has (both come from the
  help, so they cannot drift apart).
- The icons are square PNG files of the size their folder says.
"""

import glob
import os
import re
import struct
import subprocess
import sys
import unittest

DIST, PACK = sys.argv[1], sys.argv[2]
del sys.argv[1:]
PROGRAMS = {"zenthapp": "ZENTHAPP", "wavedemo": "wavedemo", "logoview": "logoview", "ansirender": "ansirender"}
QUIET = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")


class Validate(unittest.TestCase):
    def test_desktop_entries(self):
        entries = sorted(glob.glob(os.path.join(DIST, "applications", "*.desktop")))
        self.assertEqual([os.path.basename(e) for e in entries],
                         ["logoview.desktop", "wavedemo.desktop", "zenthapp.desktop"])
        for entry in entries:
            r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""), entry)
            with open(entry) as f:
                text = f.read()
            name = os.path.basename(entry)[:-len(".desktop")]
            self.assertIn(f"\nIcon={name}\n", text)
            self.assertIn("\nTerminal=false\n", text)
            self.assertRegex(text, rf"\nExec={name}( --window)?\n")

    def test_metainfo(self):
        (metainfo,) = glob.glob(os.path.join(DIST, "*.metainfo.xml"))
        r = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(metainfo) as f:
            text = f.read()
        for picture in ("title", "menu", "artist", "info", "wavedemo", "logoview"):
            self.assertIn(f"/docs/{picture}.png</image>", text)
        for launchable in ("zenthapp", "wavedemo", "logoview"):
            self.assertIn(f'<launchable type="desktop-id">{launchable}.desktop</launchable>', text)
        self.assertIn("<project_license>MIT</project_license>", text)
        self.assertIn('<content_rating type="oars-1.1"/>', text)

    def test_manual_pages(self):
        for command, built in PROGRAMS.items():
            with self.subTest(command=command):
                (page,) = glob.glob(os.path.join(DIST, "man", f"{command}.[16]"))
                groff = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-z", page],
                                       capture_output=True, text=True)
                self.assertEqual((groff.returncode, groff.stderr), (0, ""), page)
                man = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                     env=QUIET)
                self.assertEqual((man.returncode, man.stderr), (0, ""), page)
                shown = man.stdout.replace("\u2010", "-")
                self.assertIn(f"{command.upper()}(", shown.split("\n")[0])
                help_text = subprocess.run([command, "--help"], executable=os.path.join(PACK, built),
                                           capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
                options = re.findall(r"^  (-[-\w]+(?:, --[-\w]+)?)", help_text, re.M)
                self.assertGreater(len(options), 2)
                for option in options:
                    self.assertIn(option, shown, f"{command}: {option} in --help, not in the page")

    def test_icons(self):
        for size in (16, 32, 48, 64, 128, 256):
            for name in ("zenthapp", "wavedemo", "logoview"):
                path = os.path.join(DIST, "icons", f"{size}x{size}", "apps", f"{name}.png")
                with open(path, "rb") as f:
                    head = f.read(26)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", path)
                self.assertEqual(struct.unpack(">IIBB", head[16:26]), (size, size, 8, 6), path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
