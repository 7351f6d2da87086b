#!/usr/bin/env python3
"""The typical roads through the program on a real desktop.

Starts its own X server (Xvfb) with a window manager (openbox), runs the real
program on Qt's xcb platform and drives it with real input events (xdotool,
through the X server and the window manager): load through the "Load" dialog,
the MTF hand-off with its field-of-view prompt, the Wiener spectrum run,
"SaveBMP" aimed at the loaded file, a right-drag through window width 0, and
opening a file from the command line whose window values do not convert.

Every step has a time limit, so a hang fails instead of blocking; on failure a
screenshot of the whole screen is kept in the work directory.

Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, openbox or xdotool).
"""
import argparse
import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
SCREEN = (1920, 1080)
MAIN_TITLE = "DICOM Viewer TARVEN Ver.1.0.a"


class Failure(Exception):
    pass


# ---------------------------------------------------------------- fixtures

def dicom_bytes(columns, rows, pixel, window_center, window_width):
    """A small CT image, explicit VR little endian, as a scanner writes it."""
    out = bytearray(128) + b"DICM"

    def el(group, elem, vr, value):
        nonlocal out
        if len(value) % 2:
            value += b"\0" if vr == "UI" else b" "
        out += struct.pack("<HH", group, elem) + vr.encode()
        if vr in ("OB", "OW", "SQ", "UN"):
            out += b"\0\0" + struct.pack("<I", len(value))
        else:
            out += struct.pack("<H", len(value))
        out += value

    el(0x0002, 0x0010, "UI", b"1.2.840.10008.1.2.1")
    el(0x0002, 0x0012, "UI", b"1.2.3.44")
    el(0x0002, 0x0013, "SH", b"TARVEN_TEST ")
    el(0x0008, 0x0060, "CS", b"CT")
    el(0x0010, 0x0010, "PN", b"Doe^Jane")
    el(0x0028, 0x0004, "CS", b"MONOCHROME2 ")
    el(0x0028, 0x0010, "US", struct.pack("<H", rows))
    el(0x0028, 0x0011, "US", struct.pack("<H", columns))
    el(0x0028, 0x0030, "DS", b"0.5\\0.5 ")
    el(0x0028, 0x0100, "US", struct.pack("<H", 16))
    el(0x0028, 0x0101, "US", struct.pack("<H", 16))
    el(0x0028, 0x1050, "DS", window_center.encode())
    el(0x0028, 0x1051, "DS", window_width.encode())
    data = b"".join(struct.pack("<h", pixel(x, y)) for y in range(rows) for x in range(columns))
    el(0x7FE0, 0x0010, "OW", data)
    return bytes(out)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# ---------------------------------------------------------------- the desktop

class Desktop:
    def __init__(self, work):
        self.work = work
        self.procs = []
        self.env = dict(os.environ)
        self.display = None

    def start(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n"):
            if time.time() > deadline or xvfb.poll() is not None:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb did not report its display")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        self.env["XDG_CACHE_HOME"] = os.path.join(self.work, "cache")
        self.env["TARVEN_PRESET_DIR"] = os.path.join(self.work, "presets")
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        wait_for(lambda: self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
                 .find("window id") >= 0, 20, "openbox to manage the screen")

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(5)

    def run(self, argv, check=True, timeout=10):
        try:
            r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("timed out: " + " ".join(argv))
        if check and r.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(argv), r.stderr.strip()))
        return r.stdout

    def xdo(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args], check=False)

    def screenshot(self, name):
        path = os.path.join(self.work, name)
        if shutil.which("import"):
            self.run(["import", "-window", "root", path], check=False, timeout=20)
        elif shutil.which("xwd"):
            self.run(["sh", "-c", "xwd -root -silent > '%s.xwd'" % path], check=False, timeout=20)
        return path

    # ---- the program's windows
    def windows(self, pid):
        """Visible top-level windows of the process: {id: name}."""
        ids = self.xdo("search", "--all", "--onlyvisible", "--pid", pid, "--name", ".*").split()
        names = {}
        for i in ids:
            names[i] = self.xdo("getwindowname", i).rstrip("\n")
        return names

    def geometry(self, wid):
        """Client area of the window in screen coordinates (xwininfo reads
        reparented windows right)."""
        out = self.run(["xwininfo", "-id", str(wid)])
        v = {}
        for line in out.splitlines():
            if ":" in line:
                k, _, val = line.strip().partition(":")
                v[k.strip()] = val.strip()
        return (int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]), int(v["Width"]),
                int(v["Height"]))

    def click(self, wid, x, y, button=1):
        """A real click at (x, y) of the window's client area."""
        wx, wy, _, _ = self.geometry(wid)
        self.xdo("mousemove", "--sync", wx + x, wy + y)
        time.sleep(0.1)
        self.xdo("click", button)

    def key(self, *keys):
        self.xdo("key", "--delay", 30, *keys)

    def type(self, text):
        self.xdo("type", "--delay", 10, text)


def wait_for(condition, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("waited %g s for %s" % (seconds, what))


# ---------------------------------------------------------------- the walk

class Walk:
    def __init__(self, desk, tarven, samples, work):
        self.d = desk
        self.tarven = tarven
        self.work = work
        self.samples = samples
        self.app = None
        self.main = None

    def start_program(self, *args):
        log = open(os.path.join(self.work, "tarven-%d.log" % len(self.d.procs)), "w")
        p = subprocess.Popen([self.tarven] + list(args), env=self.d.env, stdout=log, stderr=subprocess.STDOUT)
        self.d.procs.append(p)
        return p

    def new_window(self, pid, known, seconds, what):
        """Waits for a visible window of pid that is not among known; returns (id, name)."""
        def found():
            for wid, name in self.d.windows(pid).items():
                if wid not in known:
                    return wid, name
            return None
        return wait_for(found, seconds, what)

    def gone(self, pid, wid, seconds, what):
        wait_for(lambda: wid not in self.d.windows(pid), seconds, what)

    def dialogs_during(self, pid, known, seconds):
        """Every window other than the known ones that shows within the time."""
        seen = {}
        deadline = time.time() + seconds
        while time.time() < deadline:
            for wid, name in self.d.windows(pid).items():
                if wid not in known:
                    seen[wid] = name
            time.sleep(0.1)
        return seen

    # ---- steps
    def step_start(self):
        self.app = self.start_program()
        pid = self.app.pid
        self.main = wait_for(lambda: next((w for w, n in self.d.windows(pid).items()), None), 20,
                             "the main window")
        name = self.d.windows(pid)[self.main]
        if name != MAIN_TITLE:
            raise Failure("main window caption %r, expected %r" % (name, MAIN_TITLE))

    def open_through_dialog(self, button_xy, path, what):
        pid = self.app.pid
        known = set(self.d.windows(pid))
        self.d.click(self.main, *button_xy)
        dialog, _ = self.new_window(pid, known, 10, what)
        time.sleep(0.5)
        self.d.key("ctrl+a")
        self.d.type(path)
        self.d.key("Return")
        return dialog, known

    def step_load(self):
        pid = self.app.pid
        dialog, known = self.open_through_dialog((753, 199), self.slit, "the Load dialog")
        self.gone(pid, dialog, 10, "the Load dialog to close")
        matrix, name = self.new_window(pid, known, 10, "the matrix size prompt")
        time.sleep(0.3)
        self.d.key("Return")
        self.gone(pid, matrix, 10, "the matrix size prompt to close")
        time.sleep(0.5)
        extra = set(self.d.windows(pid)) - known
        if extra:
            raise Failure("unexpected window after loading: %r" % [self.d.windows(pid)[w] for w in extra])

    def answer_prompt_once(self, known, answer_keys, what):
        """Waits for one prompt, answers it, and checks that no second one comes."""
        pid = self.app.pid
        prompt, _ = self.new_window(pid, known, 10, what)
        time.sleep(0.3)
        for k in answer_keys:
            if k.startswith("type:"):
                self.d.key("ctrl+a")
                self.d.type(k[5:])
            else:
                self.d.key(k)
        self.gone(pid, prompt, 10, what + " to close")
        again = self.dialogs_during(pid, known, 3)
        if again:
            raise Failure("%s came up again: %r" % (what, list(again.values())))

    def main_usable(self):
        """The main window takes a click: "Load" opens its dialog, Escape closes it."""
        pid = self.app.pid
        known = set(self.d.windows(pid))
        self.d.click(self.main, 753, 199)
        dialog, _ = self.new_window(pid, known, 10, "the Load dialog (is the main window usable?)")
        time.sleep(0.3)
        self.d.key("Escape")
        self.gone(pid, dialog, 10, "the Load dialog to close")

    def step_mtf(self):
        pid = self.app.pid
        known = set(self.d.windows(pid))
        self.d.click(self.main, 753, 271)  # "CalMTF"
        mtf = wait_for(lambda: next((w for w, n in self.d.windows(pid).items() if n == "MTF"), None), 10,
                       "the MTF window")
        known.add(mtf)
        self.mtf = mtf
        self.answer_prompt_once(known, ["type:250", "Return"], "the FOV(mm) prompt")
        self.main_usable()
        # Back to the MTF window by a click on its "CalMTF": one prompt, and
        # the click still computes (the summary appears without a message).
        self.d.click(self.mtf, 621, 369)
        self.answer_prompt_once(known, ["Escape"], "the FOV(mm) prompt on reactivation")
        self.main_usable()
        mx, my, mw, mh = self.d.geometry(self.mtf)
        fx, fy, fw, fh = self.d.geometry(self.main)
        if my + mh > SCREEN[1] or mx + mw > SCREEN[0] or mx < 0 or my < 0:
            raise Failure("the MTF window reaches off the screen: %r" % ((mx, my, mw, mh),))

    def step_wiener(self):
        pid = self.app.pid
        known = set(self.d.windows(pid))
        self.d.click(self.main, 753, 307)  # "CalWS"
        ws = wait_for(lambda: next((w for w, n in self.d.windows(pid).items() if n == "Wiener Spectral"), None),
                      10, "the Wiener spectrum window")
        known.add(ws)
        time.sleep(0.5)
        self.d.click(ws, 57, 356)  # "Cal"
        # The first run may confirm the field of view; anything else is an error's message.
        seen = self.dialogs_during(pid, known, 3)
        for wid, name in seen.items():
            if name != "FOVサイズの確認":
                raise Failure("message after Cal: %r" % name)
            self.d.key("Return")
            self.gone(pid, wid, 10, "the FOV confirmation to close")
        extra = self.dialogs_during(pid, known, 2)
        if extra:
            raise Failure("message after Cal: %r" % list(extra.values()))
        self.main_usable()

    def step_savebmp_over_loaded(self):
        pid = self.app.pid
        before = sha256(self.slit)
        dialog, known = self.open_through_dialog((753, 494), self.slit, "the SaveBMP dialog")
        # Qt's dialog asks before replacing; say yes, the program must still refuse.
        confirm, _ = self.new_window(pid, known | {dialog}, 10, "the replace confirmation")
        time.sleep(0.3)
        self.d.key("alt+y")
        self.gone(pid, confirm, 10, "the replace confirmation to close")
        message, _ = self.new_window(pid, known | {dialog}, 10, "the refusal message")
        time.sleep(0.3)
        self.d.key("Return")
        self.gone(pid, message, 10, "the refusal message to close")
        self.gone(pid, dialog, 10, "the SaveBMP dialog to close")
        if sha256(self.slit) != before:
            raise Failure("SaveBMP changed the loaded file")

    def display_shot(self, name):
        x, y, _, _ = self.d.geometry(self.main)
        path = os.path.join(self.work, name)
        self.d.run(["import", "-window", "root", "-crop", "512x512+%d+%d" % (x, y + 48), path], timeout=20)
        with open(path, "rb") as f:
            return f.read()

    def step_right_drag_through_zero(self):
        pid = self.app.pid
        known = set(self.d.windows(pid))
        # Width 20 and the range "1": one pixel of drag is one step of width.
        self.d.click(self.main, 549, 571)
        self.d.click(self.main, 552, 530)
        self.d.key("ctrl+a")
        self.d.type("20")
        time.sleep(0.3)
        wx, wy, _, _ = self.d.geometry(self.main)
        self.d.xdo("mousemove", "--sync", wx + 300, wy + 48 + 300)
        self.d.xdo("mousedown", 3)
        message = None
        for x in range(299, 250, -1):
            self.d.xdo("mousemove", wx + x, wy + 48 + 300)
            time.sleep(0.02)
            extra = set(self.d.windows(pid)) - known
            if extra:
                message = extra.pop()
                break
        self.d.xdo("mouseup", 3)
        if message is None:
            message, _ = self.new_window(pid, known, 5, "the division-by-zero message")
        time.sleep(0.3)
        self.d.key("Return")
        self.gone(pid, message, 10, "the message to close")
        time.sleep(0.3)
        self.d.xdo("mousemove", "--sync", wx + 300, wy + 48 + 300)
        time.sleep(0.3)
        before = self.display_shot("drag-before.png")
        for x in range(300, 480, 10):
            self.d.xdo("mousemove", wx + x, wy + 48 + 250)
            time.sleep(0.02)
        time.sleep(0.5)
        extra = set(self.d.windows(pid)) - known
        if extra:
            raise Failure("plain mouse moves after the error raised: %r" % [self.d.windows(pid)[w] for w in extra])
        if self.display_shot("drag-after.png") != before:
            raise Failure("plain mouse moves after the error still change the window (the drag stayed on)")

    def step_close(self):
        self.d.click(self.main, 756, 541)  # "Close"
        try:
            code = self.app.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end on Close")
        if code != 0:
            raise Failure("the program ended with %d" % code)

    def step_command_line_bad_window(self):
        bad = os.path.join(self.work, "bad_window.dcm")
        with open(bad, "wb") as f:
            f.write(dicom_bytes(8, 8, lambda x, y: x * y, "10000.5", "400"))
        p = self.start_program(bad)
        main = wait_for(lambda: next((w for w, n in self.d.windows(p.pid).items() if n == MAIN_TITLE), None), 20,
                        "the main window of the command-line run")
        # The matrix prompt comes first, then the conversion message.
        seen = []
        deadline = time.time() + 20
        while time.time() < deadline and p.poll() is None:
            extra = {w: n for w, n in self.d.windows(p.pid).items() if w != main}
            if extra:
                wid = next(iter(extra))
                seen.append(extra[wid])
                time.sleep(0.3)
                self.d.key("Return")
                self.gone(p.pid, wid, 10, "the dialog to close")
                if len(seen) >= 2:
                    break
            time.sleep(0.1)
        if p.poll() is not None:
            raise Failure("the program ended (code %s) on a file whose window values do not convert" % p.returncode)
        if len(seen) < 2:
            raise Failure("no message for the window values (dialogs seen: %r)" % seen)
        time.sleep(0.5)
        if p.poll() is not None:
            raise Failure("the program ended after the message")
        self.main = main
        self.app = p
        self.main_usable()
        self.step_close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tarven", required=True)
    ap.add_argument("--samples", required=True, help="the tarven-samples program")
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    missing = [b for b in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import") if not shutil.which(b)]
    if missing:
        print("SKIPPED: the desktop test needs %s (Debian: xvfb openbox xdotool x11-utils imagemagick)"
              % ", ".join(missing))
        return SKIP
    if os.path.isdir(a.work):
        shutil.rmtree(a.work)
    os.makedirs(a.work)
    subprocess.run([a.samples, a.work], check=True, stdout=subprocess.DEVNULL, timeout=120)

    desk = Desktop(a.work)
    walk = Walk(desk, a.tarven, a.samples, a.work)
    walk.slit = os.path.join(a.work, "slit_512x512.dcm")
    steps = [walk.step_start, walk.step_load, walk.step_mtf, walk.step_wiener, walk.step_savebmp_over_loaded,
             walk.step_right_drag_through_zero, walk.step_close, walk.step_command_line_bad_window]
    current = "start of the desktop"
    try:
        desk.start()
        for step in steps:
            current = step.__name__
            print("--", current, flush=True)
            step()
        print("desktop walk passed")
        return 0
    except Failure as e:
        shot = desk.screenshot("failure-%s.png" % current) if desk.display else None
        print("FAILED in %s: %s" % (current, e))
        if shot:
            print("screenshot: " + shot)
        return 1
    finally:
        desk.stop()


if __name__ == "__main__":
    sys.exit(main())
