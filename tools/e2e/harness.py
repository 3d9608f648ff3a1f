"""End-to-end tests of the pack's window programs in a real X window.

The harness starts its own Xvfb (a virtual X server, Debian package xvfb) on a
free display, runs a program in a directory of your choice with DISPLAY set,
finds its window, types keys into it with xdotool (Debian package xdotool),
takes the program's own F12 screenshots, and waits for the program to end.
Xvfb and every program it started are killed when the ``with`` block ends,
whatever happened. Python 3 standard library only.

Example (a test script registered with add_test)::

    import sys
    sys.path.insert(0, "/path/to/repo/tools/e2e")
    import harness

    with harness.Display() as display:
        app = display.start(["/path/to/pack/logoview"], cwd=workdir)
        app.wait_window()                  # the window is mapped
        shot = app.screenshot()            # F12: path of the new zenthNNNN.png
        image = harness.read_png(shot)     # .width, .height, .pixel(x, y) -> (r, g, b)
        app.key("space")                   # xdotool key names: a, Return, ctrl+Left, alt+n, F1
        app.keydown("space"); app.keyup("space")
        app.type("hello")                  # text, through the keyboard layout
        result = app.wait(timeout=10)      # .code, .stdout, .stderr (text)
        assert result.code == 0

More:
  * ``app.wait_for(predicate, timeout)`` polls any condition (a file appears,
    a screenshot shows something) and returns its first true value;
    ``app.screenshot_until(check, timeout)`` takes screenshots until
    ``check(image)`` holds (the program draws on its own time).
  * ``app.capture_window()`` grabs the window's real pixels as the user sees
    them (scaled, with black bars), as an Image; needs ImageMagick's import.
  * ``app.close()`` asks the window to close as a window manager's close
    button does (WM_DELETE_WINDOW); ``app.terminate()`` sends SIGTERM.
  * ``display.other_window()`` maps a window of another client;
    ``other.focus()`` moves the input focus there (keys typed then go to it)
    and ``app.focus()`` brings it back.
  * ``display.start(argv, cwd, tty=harness.Tty())`` starts the program from a
    pseudo-terminal (its stdin, stdout and controlling terminal; pass
    ``stderr=tty.slave`` for standard error too):
    ``tty.type(b"\\x03")`` is Ctrl+C typed there, ``tty.hang_up()`` closes
    it, ``tty.output()`` is what was written to it and ``tty.settings()``
    against ``tty.initial`` shows whether its termios settings changed.
  * ``app.running()``; ``display.env`` is the environment with DISPLAY set.
  * A program started without a terminal saves in the user's folders: its
    XDG_PICTURES_DIR is its directory (where ``screenshot()`` looks) and
    XDG_DATA_HOME is ``display.data_home``, a folder of the display's that
    goes with it; the ``env`` of ``start`` says otherwise.
  * Failures raise ``harness.HarnessError`` with the program's output so far.

Keys go to the window through the XTEST extension after the window has the
input focus, so the program sees real key presses and releases (held keys,
modifiers, key repeat off). The screen is 1024 x 768 x 24 unless asked.
Run a test script directly to see the program's stdout and stderr on failure.
"""

import atexit
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import zlib

# The PNG reader is shared with the build's scripts, one folder up.
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402

__all__ = ["Display", "App", "OtherWindow", "Tty", "Result", "Image", "HarnessError", "read_png"]



def poll_until(predicate, timeout, what, interval=0.05, on_timeout=None):
    """Polls predicate() until it returns something true and returns that value;
    past the timeout calls on_timeout(message), or raises HarnessError."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            message = f"timed out after {timeout} s waiting for {what}"
            if on_timeout is not None:
                on_timeout(message)
            raise HarnessError(message)
        time.sleep(interval)

class HarnessError(RuntimeError):
    """A step of an end-to-end test did not happen in time or failed."""


def _need(tool):
    path = shutil.which(tool)
    if not path:
        raise HarnessError(f"{tool} is not installed (Debian package {'xvfb' if tool == 'Xvfb' else tool})")
    return path


class Result:
    """How a program ended: exit code (negative: killed by that signal), output."""

    def __init__(self, code, stdout, stderr):
        self.code, self.stdout, self.stderr = code, stdout, stderr

    def __repr__(self):
        return f"Result(code={self.code}, stdout={self.stdout!r}, stderr={self.stderr!r})"


class Image:
    """An RGB picture: width, height and 3 bytes a pixel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def colours(self):
        """The set of (r, g, b) colours in the picture."""
        return {self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3)}


def read_png(path):
    """Decodes a non-interlaced 8-bit PNG (grey, RGB, palette, with or without alpha) to an Image."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != pngfile.SIGNATURE:
        raise HarnessError(f"{path} is not a PNG")
    idat, palette = [], None
    width = height = colour_type = None
    for kind, body, _ in pngfile.chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0:
                raise HarnessError(f"{path}: only 8-bit non-interlaced PNGs are read here")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    rows = pngfile.unfilter(zlib.decompress(b"".join(idat)), width, height, channels)
    out = bytearray()
    for i in range(0, len(rows), channels):
        px = rows[i:i + channels]
        if colour_type == 2 or colour_type == 6:
            out += px[:3]
        elif colour_type == 3:
            out += palette[px[0] * 3:px[0] * 3 + 3]
        else:
            out += bytes((px[0],)) * 3
    return Image(width, height, out)


class _X11:
    """Just enough of the X protocol to ask a window to close (no Xlib in the standard library)."""

    def __init__(self, display_number):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(f"/tmp/.X11-unix/X{display_number}")
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._read(8)
        if head[0] != 1:
            raise HarnessError("the X server refused the connection")
        setup = self._read(struct.unpack("<H", head[6:8])[0] * 4)
        # What create_window needs: the client's resource ids, the first
        # screen's root window and its white pixel.
        self._id_base, self._id_mask = struct.unpack("<II", setup[4:12])
        vendor_len = struct.unpack("<H", setup[16:18])[0]
        formats = setup[21]
        screen = 32 + (vendor_len + 3) // 4 * 4 + 8 * formats
        self.root, _, self.white = struct.unpack("<III", setup[screen:screen + 12])
        self._next_id = 1

    def _read(self, n):
        buf = b""
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                raise HarnessError("the X server closed the connection")
            buf += chunk
        return buf

    def _reply(self):
        packet = self._read(32)
        if packet[0] == 0:
            raise HarnessError(f"X error {packet[1]}")
        return packet + self._read(struct.unpack("<I", packet[4:8])[0] * 4)

    def intern_atom(self, name):
        name = name.encode()
        pad = (4 - len(name) % 4) % 4
        self.sock.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(name) + pad) // 4, len(name)) + name + b"\0" * pad)
        return struct.unpack("<I", self._reply()[8:12])[0]

    def delete_window(self, window):
        protocols, delete = self.intern_atom("WM_PROTOCOLS"), self.intern_atom("WM_DELETE_WINDOW")
        event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
        self.sock.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
        self.sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: a round trip, so the event is out
        self._reply()

    def create_window(self, x, y, width, height):
        """Creates and maps a plain white top-level window; returns its id."""
        wid = self._id_base | (self._next_id & self._id_mask)
        self._next_id += 1
        # CreateWindow: depth and visual from the parent, InputOutput, a background pixel.
        self.sock.sendall(struct.pack("<BBHIIhhHHHHIII", 1, 0, 9, wid, self.root, x, y, width, height, 0, 1, 0,
                                      0x2, self.white))
        self.sock.sendall(struct.pack("<BxHI", 8, 2, wid))  # MapWindow
        self.sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: a round trip, so errors show here
        self._reply()
        return wid

    def close(self):
        self.sock.close()


class OtherWindow:
    """A window of another client on the Display, to take the input focus away from a program.

    It lives as long as its X connection: ``close()`` (or the Display's end) removes it.
    """

    def __init__(self, display, x=0, y=0, width=64, height=48):
        self.display = display
        self._x = _X11(display.number)
        self.id = self._x.create_window(x, y, width, height)

    def focus(self):
        """Gives this window the input focus (xdotool windowfocus) and waits until it has it."""
        r = subprocess.run(["xdotool", "windowfocus", "--sync", str(self.id)], env=self.display.env,
                           capture_output=True, text=True, timeout=20)
        if r.returncode != 0:
            raise HarnessError(f"xdotool windowfocus failed: {r.stderr.strip()}")

    def close(self):
        if self._x:
            self._x.close()
            self._x = None


class Tty:
    """A pseudo-terminal for a program to be started from (Display.start(..., tty=Tty())).

    The program gets its side as standard input and output and as its
    controlling terminal (a session of its own), so that Ctrl+C typed here
    is SIGINT to it and hang_up() is SIGHUP, as in a terminal window.
    Everything the program writes is collected; ``settings()`` are the
    terminal's termios settings now, ``initial`` those it had at the start.
    """

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.initial = termios.tcgetattr(self.slave)
        self._data = bytearray()
        self._lock = threading.Lock()
        self._stop = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while not self._stop:
            try:
                ready = select.select([self.master], [], [], 0.05)[0]
                if ready:
                    chunk = os.read(self.master, 4096)
                    if not chunk:
                        return
                    with self._lock:
                        self._data += chunk
            except (OSError, ValueError):
                return  # hung up or closed

    def output(self, settle=0.2):
        """What was written to the terminal, as text with line ends as "\\n", once nothing came for settle s."""
        last = -1
        while True:
            with self._lock:
                size = len(self._data)
            if size == last or self._stop:
                break
            last = size
            time.sleep(settle)
        with self._lock:
            return self._data.decode("utf-8", "replace").replace("\r\n", "\n")

    def settings(self):
        return termios.tcgetattr(self.slave)

    def type(self, data):
        """Types bytes at the terminal (b"\\x03" is Ctrl+C)."""
        os.write(self.master, data)

    def hang_up(self):
        """Closes the terminal's other side, as when a terminal window goes away."""
        self._stop = True
        self._reader.join()
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def close(self):
        self.hang_up()
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None


# Makes the inherited standard input the controlling terminal of a new
# session, then runs the program in the same process (so its pid is known).
_CTTY_EXEC = ("import fcntl, os, sys, termios; os.setsid(); fcntl.ioctl(0, termios.TIOCSCTTY, 0); "
              "os.execv(sys.argv[1], sys.argv[1:])")


class App:
    """One program started on the Display."""

    def __init__(self, display, argv, cwd, env, stdin=None, stdout=None, stderr=None):
        self.display, self.argv, self.cwd = display, list(argv), cwd
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(self.argv, cwd=cwd, env=env,
                                     stdin=subprocess.DEVNULL if stdin is None else stdin,
                                     stdout=self._out if stdout is None else stdout,
                                     stderr=self._err if stderr is None else stderr)
        self.window = None
        self.result = None

    # -- waiting -----------------------------------------------------------
    def running(self):
        return self.proc.poll() is None

    def output(self):
        """(stdout, stderr) so far, as text."""
        def text(f):
            f.seek(0)
            return f.read().decode("utf-8", "replace")
        return text(self._out), text(self._err)

    def _fail(self, what):
        out, err = self.output()
        state = "running" if self.running() else f"exited with {self.proc.returncode}"
        raise HarnessError(f"{what} ({' '.join(self.argv)} {state})\n--- stdout\n{out}\n--- stderr\n{err}")

    def wait_for(self, predicate, timeout=10.0, what="condition", interval=0.05):
        """Polls predicate() until it returns something true; returns that value."""
        return poll_until(predicate, timeout, what, interval, on_timeout=self._fail)

    def wait_window(self, timeout=15.0):
        """Waits until the program's window is mapped and has the input focus; returns its id."""
        def find():
            if not self.running():
                self._fail("the program ended before its window showed")
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                               env=self.display.env, capture_output=True, text=True, timeout=10)
            ids = [int(w) for w in r.stdout.split()]
            return ids[0] if ids else None
        self.window = self.wait_for(find, timeout, "the window")
        self._xdotool("windowfocus", "--sync", str(self.window))
        return self.window

    def wait(self, timeout=10.0):
        """Waits for the program to end; returns its Result. Kills it and raises on timeout."""
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._fail(f"the program did not end within {timeout} s")
        out, err = self.output()
        self.result = Result(code, out, err)
        return self.result

    # -- input ---------------------------------------------------------------
    def _xdotool(self, *args):
        r = subprocess.run(["xdotool", *args], env=self.display.env, capture_output=True, text=True, timeout=20)
        if r.returncode != 0:
            self._fail(f"xdotool {' '.join(args)} failed: {r.stderr.strip()}")

    def _focus(self):
        if self.window is None:
            self.wait_window()

    def key(self, *keys, delay_ms=30):
        """Presses and releases each key (xdotool names: a, Return, Escape, space, ctrl+Left, shift+F1)."""
        self._focus()
        self._xdotool("key", "--delay", str(delay_ms), *keys)

    def focus(self):
        """Gives the program's window the input focus again (after OtherWindow.focus) and waits for it."""
        self._focus()
        self._xdotool("windowfocus", "--sync", str(self.window))

    def keydown(self, key):
        self._focus()
        self._xdotool("keydown", key)

    def keyup(self, key):
        self._focus()
        self._xdotool("keyup", key)

    def type(self, text, delay_ms=30):
        """Types text as a user would (characters through the keyboard map)."""
        self._focus()
        self._xdotool("type", "--delay", str(delay_ms), text)

    def close(self):
        """Asks the window to close, as a window manager's close button does."""
        self._focus()
        x = _X11(self.display.number)
        try:
            x.delete_window(self.window)
        finally:
            x.close()

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)

    # -- pictures ------------------------------------------------------------
    def _shots(self):
        return {n for n in os.listdir(self.cwd) if n.startswith("zenth") and n.endswith(".png")}

    def screenshot(self, timeout=10.0):
        """Presses F12 and returns the path of the new zenthNNNN.png (the emulated screen, native size)."""
        before = self._shots()
        self.key("F12")
        new = self.wait_for(lambda: sorted(self._shots() - before), timeout, "the F12 screenshot")
        return os.path.join(self.cwd, new[0])

    def screenshot_until(self, check, timeout=10.0, what="the expected screen"):
        """Takes screenshots until check(image) is true; returns that Image. Each shot is removed."""
        last = [None]

        def attempt():
            path = self.screenshot(timeout)
            image = read_png(path)
            os.remove(path)
            last[0] = image
            return image if check(image) else None
        return self.wait_for(attempt, timeout, what, interval=0.1)

    def capture_window(self):
        """The window's pixels as shown (ImageMagick's import), as an Image."""
        self._focus()
        _need("import")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "window.png")
            r = subprocess.run(["import", "-window", str(self.window), f"png24:{path}"], env=self.display.env,
                               capture_output=True, text=True, timeout=30)
            if r.returncode != 0:
                self._fail(f"import failed: {r.stderr.strip()}")
            return read_png(path)

    def _kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()
        self._out.close()
        self._err.close()


# Displays entered and not yet left: stopped when the interpreter ends, so
# that a test whose set-up failed before its tear-down leaves no Xvfb behind.
_live_displays = []


def _stop_live_displays():
    for display in list(_live_displays):
        display.__exit__(None, None, None)


atexit.register(_stop_live_displays)


class Display:
    """An Xvfb server of its own, on a free display; a context manager."""

    def __init__(self, width=1024, height=768, depth=24, timeout=15.0):
        self.size = (width, height, depth)
        self.timeout = timeout
        self.number = None
        self.env = None
        self.apps = []
        self._others = []
        self._xvfb = None
        self._xvfb_log = None
        self.data_home = None

    def __enter__(self):
        _need("Xvfb")
        _need("xdotool")
        read_fd, write_fd = os.pipe()
        self._xvfb_log = tempfile.TemporaryFile()
        w, h, d = self.size
        # -displayfd: Xvfb picks a free display itself and writes its number
        # when it is ready for clients.
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{w}x{h}x{d}", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._xvfb_log)
        os.close(write_fd)
        try:
            number = b""
            deadline = time.monotonic() + self.timeout
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                    raise HarnessError("Xvfb did not start in time")
                chunk = os.read(read_fd, 16)
                if not chunk:
                    self._xvfb.wait(timeout=5)
                    self._xvfb_log.seek(0)
                    err = self._xvfb_log.read().decode(errors="replace")
                    raise HarnessError(f"Xvfb failed to start: {err}")
                number += chunk
        except BaseException:
            os.close(read_fd)
            self._stop_xvfb()
            raise
        os.close(read_fd)
        self.number = int(number)
        self.env = dict(os.environ, DISPLAY=f":{self.number}")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.data_home = tempfile.mkdtemp(prefix="zenth-data-home-")
        _live_displays.append(self)
        return self

    def start(self, argv, cwd, env=None, stdin=None, stdout=None, tty=None, stderr=None):
        """Starts a program in directory cwd on this display; returns its App.

        stdin, stdout and stderr (a file descriptor or file) replace the
        defaults /dev/null and captured files; output() then has no output
        of its own to show for them. tty (a Tty) is both, and the program's
        controlling terminal; its output is then tty.output().
        """
        full_env = dict(self.env)
        # Started without a terminal, a program saves in the user's own
        # folders: screenshots in the pictures folder, which is the test's
        # directory here (screenshot() looks there), ZENTHAPP's records under
        # XDG_DATA_HOME, a folder of this display's. A test's env says otherwise.
        full_env["XDG_PICTURES_DIR"] = os.path.abspath(cwd)
        full_env["XDG_DATA_HOME"] = self.data_home
        if env:
            full_env.update(env)
        if tty is not None:
            stdin = stdout = tty.slave
            argv = [sys.executable, "-c", _CTTY_EXEC, shutil.which(argv[0]) or argv[0], *argv[1:]]
        app = App(self, argv, cwd, full_env, stdin=stdin, stdout=stdout, stderr=stderr)
        self.apps.append(app)
        return app

    def other_window(self, x=0, y=0, width=64, height=48):
        """A window of another client (OtherWindow), removed when the Display ends at the latest."""
        window = OtherWindow(self, x, y, width, height)
        self._others.append(window)
        return window

    def _stop_xvfb(self):
        if self._xvfb and self._xvfb.poll() is None:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
        if self._xvfb_log:
            self._xvfb_log.close()
            self._xvfb_log = None

    def __exit__(self, *exc):
        for app in self.apps:
            app._kill()
        for window in self._others:
            window.close()
        self._stop_xvfb()
        if self.data_home:
            shutil.rmtree(self.data_home, ignore_errors=True)
        if self in _live_displays:
            _live_displays.remove(self)
        return False


# What no way out of a program may leave on its standard error.
ALARMING = ("Runtime error", "Sanitizer", "runtime error:", "X Error")


def terminal_ways():
    """The ways out every window program has when started from a Tty, by
    name: each a function of the App and the Tty."""
    def signal_to(sig):
        return lambda app, tty: os.kill(app.proc.pid, sig)
    return {
        "close": lambda app, tty: app.close(),
        "SIGTERM": signal_to(signal.SIGTERM),
        "SIGHUP": signal_to(signal.SIGHUP),
        "Ctrl+C typed": lambda app, tty: tty.type(b"\x03"),  # SIGINT from the line discipline
        "hang-up": lambda app, tty: tty.hang_up(),
    }


def end_from_terminal(display, argv, cwd, stage, bring, way, ways, code, check_terminal, release=(), quick_s=3.0):
    """Starts argv from a Tty of its own, brings it to the named stage
    (bring: a function of the App), takes the named way out of ways (a dict
    like terminal_ways()) and checks the end: the
    exit code, within quick_s, nothing ALARMING on standard error and, when
    check_terminal, the terminal's settings as they were. Keys in release
    are let go at the X server after the end (its key state outlives the
    program). Returns what the terminal got, without its own echo of a
    typed Ctrl+C, or None when the terminal is not looked at."""
    label = f"{stage}/{way}"
    tty = Tty()
    try:
        app = display.start(argv, cwd=cwd, tty=tty)
        app.wait_window()
        try:
            bring(app)
            t0 = time.monotonic()
            ways[way](app, tty)
            result = app.wait(timeout=10)
            took = time.monotonic() - t0
        finally:
            for key in release:
                app._xdotool("keyup", key)
        assert result.code == code, f"{label}: {result}"
        assert took < quick_s, f"{label}: took {took:.2f} s to end"
        for bad in ALARMING:
            assert bad not in result.stderr, f"{label}: {result}"
        print(f"{label:24} -> exit {result.code} after {took:.2f} s")
        if not check_terminal:
            return None
        assert tty.settings() == tty.initial, f"{label}: the terminal's settings changed"
        text = tty.output()
        if way == "Ctrl+C typed":
            assert text.startswith("^C"), f"{label}: the terminal got {text!r}"
            text = text[2:]
        return text
    finally:
        tty.close()
