"""Plays one session on one program folder: a fresh copy of the folder, a private
home and temporary folder, an X server and openbox of its own, the program started
and worked as a person works it, and what it shows and writes kept in an output
folder (result.json, pictures, collected files)."""

import json
import os
import random
import re
import secrets
import shutil
import signal
import subprocess
import sys
import time

import artefacts
import imaging
import session as sessionlib
import xdisplay

SCREEN = (1280, 1024)
# Deadlines: a window to come up, the program to end, a dialog to go.
WINDOW_DEADLINE = 60.0
DIALOG_DEADLINE = 10.0
END_DEADLINE = 20.0
# A person's pace: between keys, a key held for a tap, between clicks of a double click.
KEY_GAP = 0.12
KEY_TAP = 0.04
CLICK_HOLD = 0.06
DOUBLE_GAP = 0.12
# The temporary file of a save the program has begun: ".<name>.tmp<pid>-<n>-<r>".
SAVE_IN_FLIGHT = re.compile(r"(^|/)\.[^/]+\.tmp\d+-\d+-\d+$")
# The steps that answer a dialog.
ANSWERS = {"dialog-ok", "dialog-cancel", "dismiss", "file-dialog"}
# Where the pointer rests for pictures: the main window's title bar, away from
# every element and button, so no hint or highlight is in them.
PARK = (640, 9)


class PlayError(Exception):
    pass


def _env_for(root, display, xauth):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("LC_", "QT_", "XDG_", "DBUS_", "WAYLAND", "KORVIX_", "PULSE_"))}
    env.update({
        "DISPLAY": display, "XAUTHORITY": xauth, "HOME": os.path.join(root, "home"),
        "TMPDIR": os.path.join(root, "tmp"), "LANG": "de_DE.UTF-8", "LANGUAGE": "",
        "XDG_RUNTIME_DIR": os.path.join(root, "run"), "XDG_CONFIG_HOME": os.path.join(root, "home", ".config"),
        "XDG_DATA_HOME": os.path.join(root, "home", ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(root, "home", ".cache"),
        "QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "0", "NO_AT_BRIDGE": "1",
        "DBUS_SESSION_BUS_ADDRESS": "disabled:", "PULSE_SERVER": "unix:" + os.path.join(root, "run", "no-pulse"),
        "PATH": os.path.join(root, "bin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
    })
    env.pop("BROWSER", None)
    env.pop("LANGUAGE")
    return env


class XServer:
    """Xvfb with a cookie of its own and openbox on it."""

    def __init__(self, root, number=None):
        self.root = root
        self.auth = os.path.join(root, "Xauthority")
        cookie = secrets.token_hex(16)
        open(self.auth, "wb").close()
        # The server reads the cookie from its own file; clients from XAUTHORITY.
        self.server_auth = os.path.join(root, "Xserverauth")
        subprocess.run(["xauth", "-q", "-f", self.server_auth, "add", ":0", ".", cookie], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        args = ["Xvfb", "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset",
                "-auth", self.server_auth, "-ardelay", "500", "-arinterval", "30"]
        r, w = os.pipe()
        if number is None:
            args = args[:1] + ["-displayfd", str(w)] + args[1:]
        else:
            args = args[:1] + [":%d" % number, "-displayfd", str(w)] + args[1:]
        self.log = open(os.path.join(root, "xvfb.log"), "wb")
        self.server = subprocess.Popen(args, pass_fds=(w,), stdout=self.log, stderr=self.log,
                                       start_new_session=True)
        os.close(w)
        got = b""
        deadline = time.monotonic() + 30
        os.set_blocking(r, False)
        while b"\n" not in got and time.monotonic() < deadline and self.server.poll() is None:
            try:
                got += os.read(r, 64)
            except BlockingIOError:
                time.sleep(0.02)
        os.close(r)
        if b"\n" not in got:
            self.close()
            raise PlayError("the X server did not start (display %s)" % (number,))
        self.display = ":" + got.decode().strip()
        subprocess.run(["xauth", "-q", "-f", self.auth, "add", self.display, ".", cookie], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The window manager's own files stay out of the folders a session compares.
        wm_home = os.path.join(root, "wm")
        os.makedirs(wm_home, exist_ok=True)
        env = dict(os.environ, DISPLAY=self.display, XAUTHORITY=self.auth, HOME=wm_home,
                   XDG_CACHE_HOME=os.path.join(wm_home, "cache"), XDG_CONFIG_HOME=os.path.join(wm_home, "config"))
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=self.log, stderr=self.log,
                                   start_new_session=True)
        os.environ["XAUTHORITY"] = self.auth
        self.x = xdisplay.Display(self.display)
        deadline = time.monotonic() + 30
        while not self.x.wm_ready():
            if time.monotonic() > deadline or self.wm.poll() is not None:
                self.close()
                raise PlayError("openbox did not start on " + self.display)
            time.sleep(0.05)

    def close(self):
        if getattr(self, "x", None):
            self.x.close()
            self.x = None
        for p in (getattr(self, "wm", None), getattr(self, "server", None)):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def _rect_center(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


class Player:
    def __init__(self, steps, name, program, out, corpus, tool, display_number=None, root=None):
        self.steps, self.name = steps, name
        # The folders the program runs in: the same path for both builds played, so that
        # paths it shows or writes are alike.
        self.root = os.path.abspath(root) if root else os.path.join(os.path.abspath(out), "r")
        self.source_program = os.path.abspath(program)
        self.out = os.path.abspath(out)
        self.corpus = corpus
        self.tool = tool
        self.display_number = display_number
        self.result = {"session": name, "program": self.source_program, "root": self.root, "steps": [], "shots": [],
                       "dialogs": [],
                       "collects": [], "values": []}
        self.proc = None
        self.compiled = None
        self.layout = None
        self.running = False
        self.sheet = ""
        self.speed = None  # (pixels, seconds) for every move; None: a person's way
        self.known = set()
        self.dialog_no = 0
        self.project = ""
        self.seen_came = []

    # ---- folders ----

    def prepare(self):
        os.makedirs(self.out, exist_ok=True)
        shutil.rmtree(self.root, ignore_errors=True)
        for sub in ("home", "tmp", "run", "work"):
            os.makedirs(os.path.join(self.root, sub))
        os.chmod(os.path.join(self.root, "run"), 0o700)
        self.prog = os.path.join(self.root, "prog")
        shutil.copytree(self.source_program, self.prog, symlinks=True)
        # A file that is a copy of one of the program's own (a compiled program is a copy of
        # korvix40) is kept as that: two builds' programs differ by nature.
        self.own_files = {state[2]: rel for rel, state in artefacts.snapshot(self.source_program).items()
                          if state[0] == "file" and not rel.lower().endswith((".ini", ".prj", ".set"))}
        self.work = os.path.join(self.root, "work")
        self.home = os.path.join(self.root, "home")
        # The program's language, and a slow loop: sessions run side by side, and the
        # program's Fast loop would take a whole processor each.
        with open(os.path.join(self.prog, "SPRACHE.INI"), "w") as f:
            f.write("[Sprache]\nSprache=0\n")
        self._speed_setting("slow")
        self.areas = [("program", self.prog), ("work", self.work), ("home", self.home)]
        # What the program hands the desktop to open (a value table's export, a help page)
        # is written down in the home instead of starting another program.
        bin_dir = os.path.join(self.root, "bin")
        os.makedirs(bin_dir)
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf \'%s\\n\' "$*" >> "$HOME/opened-by-the-desktop.txt"\n')
        os.chmod(opener, 0o755)

    def _speed_setting(self, which):
        os.makedirs(os.path.join(self.prog, "Settings"), exist_ok=True)
        with open(os.path.join(self.prog, "Settings", "SPEED.INI"), "w") as f:
            f.write("[Speed]\nFast=%d\n" % (1 if which == "fast" else 0))

    def roots(self):
        """The run's own folders as files name them, longest first."""
        return [("<PROGRAM>", self.prog), ("<WORK>", self.work), ("<HOME>", self.home),
                ("<TMP>", os.path.join(self.root, "tmp")), ("<ROOT>", self.root)]

    def resolve(self, word):
        """A session's file: corpus:REL, program:REL, or a path in the work folder."""
        if word.startswith("corpus:"):
            return os.path.join(self.corpus, word[len("corpus:"):])
        if word.startswith("program:"):
            return os.path.join(self.prog, word[len("program:"):])
        return os.path.join(self.work, word)

    # ---- the whole run ----

    def play(self):
        started = time.monotonic()
        self.prepare()
        self.xs = None
        try:
            self.xs = XServer(self.root, self.display_number)
            self.x = self.xs.x
            self.env = _env_for(self.root, self.xs.display, self.xs.auth)
            for index, step in enumerate(self.steps):
                self.index = index
                record = {"line": step.line, "text": step.text, "status": "ok"}
                self.result["steps"].append(record)
                began = time.monotonic()
                try:
                    getattr(self, "do_" + step.verb.replace("-", "_"))(*step.words)
                except PlayError as e:
                    record["status"] = str(e)
                    self.failure_picture()
                if self.proc is not None:
                    # What closing a dialog lets through (a hot key's message queued behind
                    # the key's own dialog) comes a moment later on a busy machine.
                    record["windows"] = self.window_changes(0.75 if step.verb in ANSWERS else 0.15)
                record["seconds"] = round(time.monotonic() - began, 2)
            self.index = len(self.steps)
            self.end_program()
            self.collect_files("end")
        finally:
            if self.xs:
                self.xs.close()
        self.result["seconds"] = round(time.monotonic() - started, 1)
        with open(os.path.join(self.out, "result.json"), "w", encoding="utf-8") as f:
            json.dump(self.result, f, indent=1, ensure_ascii=False)
        shutil.rmtree(self.root, ignore_errors=True)
        return self.result

    def failure_picture(self):
        """The whole screen where a step failed, for the developer to look at."""
        try:
            imaging.write_png(os.path.join(self.out, "%02d-failed-screen.png" % self.index),
                              self.x.grab(0, 0, *SCREEN))
        except (xdisplay.XDisplayError, OSError):
            pass

    # ---- windows ----

    def pids(self):
        return [p.pid for p in (self.proc, self.compiled) if p is not None and p.poll() is None]

    def program_windows(self):
        pids = set(self.pids())
        return [w for w in self.x.windows() if self.x.pid(w) in pids and self.x.viewable(w)]

    def main_window(self):
        for w in self.program_windows():
            if self.x.title(w).startswith("Korvix") and not self.x.transient_for(w):
                return w
        return 0

    def panel_window(self):
        title = (self.layout or {}).get("panel_title", "Frontplatte")
        found = 0
        for w in self.program_windows():
            if self.x.title(w) == title:
                found = w
                # The compiled program's panel is the one of that program.
                if self.compiled and self.x.pid(w) == self.compiled.pid:
                    return w
        return found

    def dialog_window(self):
        """The newest window of the program that is neither the main window nor the panel."""
        others = [w for w in self.program_windows() if w not in (self.main_window(), self.panel_window())]
        return others[-1] if others else 0

    def window_changes(self, settle=0.15):
        """Titles of the program's windows that came and went since the last step, once
        they stay as they are for `settle` seconds."""
        deadline = time.monotonic() + 2.0 + settle
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            now = {w: self.x.title(w) for w in self.program_windows()}
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= settle:
                break
            time.sleep(0.05)
        came = [last[w] for w in last if w not in self.known] + self.seen_came
        self.seen_came = []
        gone = [t for w, t in self.known_titles.items() if w not in last] if hasattr(self, "known_titles") else []
        self.known = set(last)
        self.known_titles = dict(last)
        out = {}
        if came:
            out["came"] = sorted(came)
        if gone:
            out["went"] = sorted(gone)
        return out

    def wait_for(self, test, seconds, what):
        deadline = time.monotonic() + seconds
        while True:
            got = test()
            if got:
                return got
            if time.monotonic() > deadline:
                raise PlayError(what)
            if self.proc is not None and self.proc.poll() is not None and not self.pids():
                raise PlayError("%s: the program ended (exit %s)" % (what, self.proc.returncode))
            time.sleep(0.05)

    def activate(self, window):
        """The window in front with the keys, asked again now and then as a person clicks again."""
        if not window:
            raise PlayError("no window to give the keys")
        deadline = time.monotonic() + 10
        asked = 0
        while self.x.active_window() != window:
            if time.monotonic() > deadline:
                raise PlayError("the window %r did not take the keys" % self.x.title(window))
            if time.monotonic() - asked > 1.0:
                self.x.activate(window)
                asked = time.monotonic()
            time.sleep(0.03)

    def window_named(self, which):
        w = {"main": self.main_window, "panel": self.panel_window, "dialog": self.dialog_window}[which]()
        if not w:
            raise PlayError("no %s window" % which)
        return w

    # ---- pointer and keys ----

    def move_to(self, x, y):
        px, py = self.x.pointer()
        dx, dy = x - px, y - py
        distance = max(abs(dx), abs(dy))
        while distance > 0:
            if self.speed:
                step, pause = self.speed
            else:
                # Quick over the way, slow at the end, as a hand moves.
                step, pause = (16, 0.010) if distance > 60 else (3, 0.015)
            n = min(step, distance)
            px += round(dx * n / max(abs(dx), abs(dy)))
            py += round(dy * n / max(abs(dx), abs(dy)))
            self.x.move(px, py)
            time.sleep(pause)
            dx, dy = x - px, y - py
            distance = max(abs(dx), abs(dy))
        self.x.move(x, y)

    def press_button(self, button, count=1):
        for i in range(count):
            self.x.button(button, True)
            time.sleep(CLICK_HOLD)
            self.x.button(button, False)
            if i + 1 < count:
                time.sleep(DOUBLE_GAP)
        time.sleep(0.2)

    def tap(self, combo, hold=KEY_TAP):
        keys = sessionlib.key_combos(combo)
        codes = []
        for k in keys:
            try:
                codes.append(self.x.keycode(k))
            except xdisplay.XDisplayError as e:
                raise PlayError(str(e))
        shift = self.x.keycode("shift")[0]
        down = []
        for code, needs_shift in codes:
            if needs_shift and shift not in down:
                self.x.key(shift, True)
                down.append(shift)
            self.x.key(code, True)
            down.append(code)
            time.sleep(0.02)
        time.sleep(hold)
        for code in reversed(down):
            self.x.key(code, False)
            time.sleep(0.01)
        time.sleep(KEY_GAP)

    # ---- names to points ----

    def element(self, name):
        for e in (self.layout or {}).get("elements", []):
            if e["name"] == name:
                return e
        return None

    def component(self, name):
        for c in (self.layout or {}).get("components", []):
            if c["name"] == name and c["sheet"] == self.sheet:
                return c
        for c in (self.layout or {}).get("components", []):
            if c["designation"] == name and c["sheet"] == self.sheet:
                return c
        return None

    def point(self, name, at=None):
        """See _point; X and Y within a rectangle are pixels from its left or top, "end-N" or
        "end+N" from its right or bottom edge, or "N%" of its size."""
        return self._point(name, at)

    def _point(self, name, at=None):
        """The screen point of a named element (on the panel) or component (on the sheet
        shown), its centre or (X, Y) within it; "main" and "panel" name the windows."""
        if name in ("main", "panel", "dialog"):
            g = self.x.geometry(self.window_named(name))
            x, y = (offset(at[0], g[2]), offset(at[1], g[3])) if at else (g[2] // 2, g[3] // 2)
            return g[0] + x, g[1] + y
        forced = None
        if ":" in name and name.split(":", 1)[0] in ("panel", "sheet"):
            forced, name = name.split(":", 1)
        e = self.element(name) if forced != "sheet" else None
        if e:
            g = self.x.geometry(self.window_named("panel"))
            rect = e["run"] if self.running else e["edit"]
            x, y = (rect[0] + offset(at[0], rect[2]), rect[1] + offset(at[1], rect[3])) if at else _rect_center(rect)
            return g[0] + x, g[1] + y
        c = self.component(name) if forced != "panel" else None
        if c:
            view = self.layout["sheet_views"].get(self.sheet) or self.layout["sheet_view"]
            f = view["pixels_per_254"]
            rx, ry, rw, rh = c["rect"]
            sx = rx + (offset(at[0], rw) if at else rw // 2)
            sy = ry + (offset(at[1], rh) if at else rh // 2)
            g = self.x.geometry(self.window_named("main"))
            ox, oy = view["origin"]
            scx, scy = view["scroll"]
            return (g[0] + ox + sx * f // 254 - scx, g[1] + oy + sy * f // 254 - scy)
        raise PlayError("no element or component named %r" % name)

    # ---- steps: the work folder ----

    def do_copy(self, source, target):
        src = self.resolve(source)
        dst = os.path.join(self.work, target)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(src, dst)

    def do_link(self, link, target):
        path = os.path.join(self.work, link)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(target if os.path.isabs(target) else os.path.join(self.work, target), path)

    def do_chmod(self, mode, target):
        os.chmod(os.path.join(self.work, target), int(mode, 8))

    def do_mkdir(self, folder):
        os.makedirs(os.path.join(self.work, folder), exist_ok=True)

    def do_speed_setting(self, which):
        self._speed_setting(which)

    # ---- steps: the program ----

    def launch(self, args):
        self.before = {area: artefacts.snapshot(path) for area, path in self.areas}
        self.log = open(os.path.join(self.out, "program.log"), "wb")
        self.proc = subprocess.Popen([os.path.join(self.prog, "korvix40")] + args, cwd=self.work, env=self.env,
                                     stdout=self.log, stderr=self.log, start_new_session=True)
        self.wait_for(self.main_window, WINDOW_DEADLINE, "the main window did not come up")
        self.wait_for(self.panel_window, WINDOW_DEADLINE, "the panel window did not come up")
        self.wait_for(lambda: self.x.active_window() in self.program_windows(), WINDOW_DEADLINE,
                      "no window of the program took the keys")
        time.sleep(0.3)
        self.window_changes()

    def load_layout(self, path):
        try:
            out = subprocess.run([self.tool, "layout", path], env=self.env, capture_output=True, timeout=60,
                                 cwd=self.work)
        except subprocess.TimeoutExpired:
            raise PlayError("the layout of %s took too long" % os.path.basename(path))
        if out.returncode != 0:
            raise PlayError("no layout of %s: %s" % (os.path.basename(path), out.stderr.decode()[-300:]))
        self.layout = json.loads(out.stdout.decode())
        self.layout.setdefault("sheet_views", {})

    def do_open(self, project, run=None):
        path = self.resolve(project)
        if project.startswith("corpus:"):
            target = os.path.join(self.work, os.path.basename(path))
            shutil.copyfile(path, target)
            # A project's macro files go along.
            for extra in os.listdir(os.path.dirname(path)):
                if extra.lower().endswith(".mak"):
                    shutil.copyfile(os.path.join(os.path.dirname(path), extra), os.path.join(self.work, extra))
            path = target
        if not os.path.exists(path):
            raise PlayError("no project %s" % project)
        self.load_layout(path)
        self.project = path
        self.launch([path] + ([run] if run else []))
        if run:
            self.running = True

    def do_start(self):
        self.layout = {"panel_title": "Frontplatte", "elements": [], "components": [], "sheet_views": {}}
        self.launch([])

    def picture(self, window):
        g = self.x.geometry(window)
        if not g:
            raise PlayError("the window went")
        return self.x.grab(*g)

    def run_or_stop(self, key, running):
        panel = self.window_named("panel")
        self.activate(panel)
        before = self.picture(panel)
        self.tap(key)
        # The panel changes its look between the edit and the run appearance.
        self.wait_for(lambda: self.picture(self.window_named("panel")) != before, 10,
                      "the panel did not change its look after " + key)
        self.running = running
        time.sleep(0.3)

    def do_run(self):
        self.run_or_stop("F9", True)

    def do_stop(self):
        self.run_or_stop("Escape", False)

    def do_close(self):
        main = self.window_named("main")
        self.x.close_window(main)
        time.sleep(0.5)

    def do_quit(self):
        self.end_program()

    def end_program(self):
        for p in (self.compiled, self.proc):
            if p is None or p.poll() is not None:
                continue
            # The program's normal close, asking nothing.
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(END_DEADLINE)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                self.result.setdefault("problems", []).append("the program did not end at SIGTERM")
        # Whatever the programs started goes with them.
        for p in (self.compiled, self.proc):
            if p is None:
                continue
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(p.pid, sig)
                except ProcessLookupError:
                    break
                time.sleep(0.3)
        if self.proc is not None:
            self.result["exit"] = self.proc.returncode

    def do_save(self):
        self.activate(self.window_named("main"))
        self.tap("ctrl+s")

    def do_menu(self, path):
        title, _, item = path.partition("/")
        menus = (self.layout or {}).get("menus", [])
        plain = lambda t: t.replace("&", "")
        menu = next((m for m in menus if plain(m["title"]) == title), None)
        if not menu:
            raise PlayError("no menu %r" % title)
        entries = [i for i in menu["items"] if i["enabled"]]
        index = next((n for n, i in enumerate(entries) if plain(i["text"]) == item), None)
        if index is None:
            raise PlayError("no item %r in the menu %r" % (item, title))
        self.activate(self.window_named("main"))
        self.move_to(*self.point("main", _rect_center(menu["rect"])))
        self.press_button(1)
        time.sleep(0.3)
        # The items from the top: the first one is not highlighted yet.
        for _ in range(index + 1):
            self.tap("Down")
        self.tap("Return")

    def do_compile(self):
        """The compile dialog from the menu, its button "Compilieren" (the default one) with
        the folder and name it offers, and the dialog closed once the program is there."""
        if not self.project:
            raise PlayError("no project to compile")
        stem = os.path.splitext(os.path.basename(self.project))[0].lower()
        target = os.path.join(os.path.dirname(self.project), "compilation_" + stem, stem)
        self.do_menu("Datei/Compilieren...")
        dialog = self.wait_for(lambda: self.dialog_window(), DIALOG_DEADLINE, "the compile dialog did not come up")
        time.sleep(0.3)
        self.activate(dialog)
        self.tap("Return")
        self.wait_for(lambda: os.path.exists(target) and os.path.getsize(target) > 0, 60,
                      "the compile made no program")
        self.stable_picture(dialog)
        self.activate(dialog)
        self.tap("Escape")
        self.wait_for(lambda: dialog not in self.program_windows(), DIALOG_DEADLINE,
                      "the compile dialog did not close")
        self.compiled_path = target

    def do_start_compiled(self):
        """The program the last compile made, started from its folder; its panel is the one
        the steps after this work."""
        path = getattr(self, "compiled_path", "")
        if not path or not os.path.exists(path):
            raise PlayError("nothing compiled to start")
        self.compiled_log = open(os.path.join(self.out, "compiled.log"), "wb")
        self.compiled = subprocess.Popen([path], cwd=os.path.dirname(path), env=self.env, stdout=self.compiled_log,
                                         stderr=self.compiled_log, start_new_session=True)
        self.wait_for(lambda: any(self.x.pid(w) == self.compiled.pid for w in self.program_windows()),
                      WINDOW_DEADLINE, "the compiled program showed no window")
        time.sleep(0.5)
        self.running = True

    # ---- steps: the mouse ----

    def do_speed(self, pixels, ms):
        self.speed = (int(float(pixels)), float(ms) / 1000.0)

    def _at(self, words):
        return (words[0], words[1]) if len(words) == 2 else None

    def do_move(self, name, *at):
        self.move_to(*self.point(name, self._at(at)))

    def do_click(self, name, *at):
        self.move_to(*self.point(name, self._at(at)))
        self.press_button(1)

    def do_doubleclick(self, name, *at):
        self.move_to(*self.point(name, self._at(at)))
        self.press_button(1, 2)

    def do_rightclick(self, name, *at):
        self.move_to(*self.point(name, self._at(at)))
        self.press_button(3)

    def do_drag(self, name, dx, dy):
        x, y = self.point(name)
        self.move_to(x, y)
        self.x.button(1, True)
        time.sleep(0.1)
        # Moved by the way a hand moves the mouse, not to points of the screen: an element
        # that puts the pointer back while it is dragged (the thumbwheel) gets the same
        # moves however its putting back and the moves interleave.
        # At most 4 px a move: beyond the server's acceleration threshold a relative move
        # is multiplied.
        step, pause = self.speed or (3, 0.015)
        step = min(step, 4)
        left = [int(float(dx)), int(float(dy))]
        while left != [0, 0]:
            n = min(step, max(abs(left[0]), abs(left[1])))
            far = max(abs(left[0]), abs(left[1]))
            mx, my = round(left[0] * n / far), round(left[1] * n / far)
            self.x.move_by(mx, my)
            left = [left[0] - mx, left[1] - my]
            time.sleep(pause)
        time.sleep(0.1)
        self.x.button(1, False)
        time.sleep(0.2)

    def do_wheel(self, name, direction, notches):
        self.move_to(*self.point(name))
        button = 4 if direction == "up" else 5
        for _ in range(int(notches)):
            self.x.button(button, True)
            self.x.button(button, False)
            time.sleep(0.15)

    def do_open_macro(self, name):
        """"Makro bearbeiten", the last item of the component's menu, from a right click on it."""
        self.do_rightclick("sheet:" + name)
        time.sleep(0.3)
        self.tap("Up")
        self.tap("Return")
        time.sleep(0.5)
        self.sheet = name if not self.sheet else self.sheet + "/" + name

    def do_close_macro(self):
        """The macro's sheet closed with Ctrl+F4, the sheet it lies on shown again."""
        self.activate(self.window_named("main"))
        self.tap("ctrl+F4")
        time.sleep(0.5)
        self.sheet = self.sheet.rpartition("/")[0]

    # ---- steps: the keyboard ----

    def do_focus(self, which):
        self.activate(self.window_named(which))

    def do_type(self, text):
        for ch in text:
            self.tap(ch)

    def do_key(self, *combos):
        for combo in combos:
            self.tap(combo)
            if combo == "Escape" and self.running:
                pass

    def do_hold(self, key, ms):
        self.tap(key, hold=float(ms) / 1000.0)

    # ---- steps: windows ----

    def do_wait(self, seconds):
        time.sleep(float(seconds))

    def do_wait_window(self, title, seconds="10"):
        self.wait_for(lambda: any(title in self.x.title(w) for w in self.program_windows()), float(seconds),
                      "no window %r came up" % title)

    def new_dialog(self, seconds):
        """The newest window of the program but its main window and panel, once one is
        there and the windows have stayed as they are for half a second (a dialog may
        bring a message box with it)."""
        main, panel = self.main_window(), self.panel_window()

        def others():
            return [w for w in self.program_windows() if w not in (main, panel)]
        self.wait_for(others, seconds, "no dialog came up")
        last, since = None, time.monotonic()
        deadline = time.monotonic() + 3.0
        while time.monotonic() < deadline:
            now = others()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= 0.5:
                break
            time.sleep(0.05)
        if not last:
            raise PlayError("no dialog came up")
        # Seen come up here, though it may go again before this step's end looks.
        if last[-1] not in self.known:
            self.seen_came.append(self.x.title(last[-1]))
            self.known.add(last[-1])
            titles = dict(getattr(self, "known_titles", {}))
            titles[last[-1]] = self.seen_came[-1]
            self.known_titles = titles
        return last[-1]

    def answer_dialog(self, key, seconds=DIALOG_DEADLINE):
        dialog = self.new_dialog(seconds)
        time.sleep(0.3)
        self.dialog_no += 1
        title = self.x.title(dialog)
        entry = {"step": self.index, "title": title}
        # The mouse off the dialog first: where the step before left it (the element that
        # was double-clicked) would light what lies under it, and a dialog another build
        # places elsewhere would show another highlight.
        entry["file"] = self.shot_of(dialog, "dialog%d" % self.dialog_no, record=False)
        self.result["dialogs"].append(entry)
        self.activate(dialog)
        self.tap(key)
        self.wait_for(lambda: dialog not in self.program_windows(), DIALOG_DEADLINE,
                      "the dialog %r did not close at %s" % (title, key))

    def do_dialog_ok(self, seconds=DIALOG_DEADLINE):
        self.answer_dialog("Return", float(seconds))

    def do_dialog_cancel(self, seconds=DIALOG_DEADLINE):
        self.answer_dialog("Escape", float(seconds))

    def do_dismiss(self, answer="cancel"):
        try:
            self.answer_dialog("Return" if answer == "ok" else "Escape", seconds=1.5)
        except PlayError as e:
            if str(e) != "no dialog came up":
                raise

    def do_file_dialog(self, target):
        dialog = self.new_dialog(DIALOG_DEADLINE)
        time.sleep(0.3)
        self.activate(dialog)
        self.result["dialogs"].append({"step": self.index, "title": self.x.title(dialog)})
        self.tap("ctrl+a")
        self.do_type(os.path.join(self.work, target))
        self.tap("Return")
        self.wait_for(lambda: dialog not in self.program_windows(), DIALOG_DEADLINE,
                      "the file dialog did not close")

    # ---- steps: what is compared ----

    def stable_picture(self, window):
        """The window's picture once it stays the same for a moment (or after two seconds)."""
        last = self.picture(window)
        deadline = time.monotonic() + 2.0
        stable = False
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = self.picture(window)
            if now == last:
                stable = True
                break
            last = now
        return last, stable

    def shot_of(self, window, label, masks=(), record=True, park=True):
        px, py = self.x.pointer()
        if park and (px, py) != PARK:
            self.move_to(*PARK)
            time.sleep(0.3)
        image, stable = self.stable_picture(window)
        boxes = []
        for name in masks:
            e = self.element(name)
            if e:
                boxes.append(_box(e["run"] if self.running else e["edit"]))
        if window == self.main_window():
            for m in (self.layout or {}).get("main_masks", []):
                boxes.append(_box(m["rect"]))
        if boxes:
            image = imaging.mask(image, boxes)
        name = "%02d-%s.png" % (self.index, label)
        imaging.write_png(os.path.join(self.out, name), image)
        if record:
            self.result["shots"].append({"step": self.index, "window": label, "file": name, "stable": stable,
                                         "running": self.running, "areas": self.areas_of(window)})
        return name

    def areas_of(self, window):
        """The named rectangles of a window's picture: elements on the panel, components on
        the sheet shown in the main window."""
        out = []
        if window == self.panel_window():
            for e in (self.layout or {}).get("elements", []):
                out.append({"name": e["name"], "class": e["class"], "rect": e["run"] if self.running else e["edit"]})
        elif window == self.main_window() and self.layout:
            view = self.layout["sheet_views"].get(self.sheet) or self.layout.get("sheet_view")
            if view:
                f = view["pixels_per_254"]
                ox, oy = view["origin"]
                sx, sy = view["scroll"]
                for c in self.layout.get("components", []):
                    if c["sheet"] == self.sheet:
                        x, y, w, h = c["bounds"]
                        out.append({"name": c["name"], "rect": [ox + x * f // 254 - sx, oy + y * f // 254 - sy,
                                                                w * f // 254, h * f // 254]})
                out.append({"name": "the sheet", "rect": list(view["origin"]) + list(view["size"])})
            for m in self.layout.get("menus", []):
                out.append({"name": "the menu " + m["title"].replace("&", ""), "rect": m["rect"]})
        return out

    def do_shot(self, which, *masks):
        self.shot_of(self.window_named(which), which, masks[1:] if masks else ())

    def do_value(self, name):
        e = self.element(name)
        if not e:
            raise PlayError("no element named %r" % name)
        panel = self.window_named("panel")
        px, py = self.x.pointer()
        if (px, py) != PARK:
            self.move_to(*PARK)
            time.sleep(0.3)
        image, _ = self.stable_picture(panel)
        x, y, w, h = e["run"] if self.running else e["edit"]
        crop = _crop(image, x, y, w, h)
        file = "%02d-value-%s.png" % (self.index, name)
        imaging.write_png(os.path.join(self.out, file), crop)
        self.result["values"].append({"step": self.index, "name": name, "class": e["class"], "file": file})

    def do_collect(self, label=None):
        self.collect_files(label or "step%d" % self.index)

    def settled_snapshots(self):
        """The folders once the program has stopped writing into them for a moment and no
        save of its own is midway (its temporary file goes with the rename, after a sync
        that may take long on a busy disk); one still there at the deadline is a finding."""
        last = None
        deadline = time.monotonic() + 10.0
        while True:
            now = {area: artefacts.snapshot(path) for area, path in self.areas}
            saving = any(SAVE_IN_FLIGHT.search(rel) for files in now.values() for rel in files)
            if (now == last and not saving) or time.monotonic() > deadline:
                return now
            last = now
            time.sleep(0.3)

    def collect_files(self, label):
        if not hasattr(self, "before"):
            return
        store = os.path.join(self.out, "files", "%02d" % self.index)
        entry = {"step": self.index, "label": label, "files": {}}
        snapshots = self.settled_snapshots()
        for area, path in self.areas:
            changed = artefacts.changes(self.before[area], snapshots[area])
            for rel, state in changed.items():
                if state and state[0] == "file" and state[2] in self.own_files:
                    state = (state[0], state[1], "a copy of the program's " + self.own_files[state[2]])
                    entry["files"][area + "/" + rel] = {"state": state, "before": self.before[area].get(rel),
                                                        "stored": ""}
                    continue
                kept = artefacts.keep(path, rel, os.path.join(store, area)) if state else ""
                entry["files"][area + "/" + rel] = {"state": state, "before": self.before[area].get(rel),
                                                    "stored": os.path.relpath(kept, self.out) if kept else ""}
        self.result["collects"].append(entry)


offset = artefacts.place


def _box(rect):
    x, y, w, h = rect
    return (x, y, x + w, y + h)


def _crop(image, x, y, w, h):
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(image.width, x + w), min(image.height, y + h)
    rows = bytearray()
    for r in range(y0, y1):
        rows += image.rgb[3 * (r * image.width + x0):3 * (r * image.width + x1)]
    return xdisplay.Image(max(0, x1 - x0), max(0, y1 - y0), bytes(rows))


def play_file(path, program, out, corpus, tool, display_number=None, root=None):
    with open(path, encoding="utf-8") as f:
        steps = sessionlib.parse(f.read(), os.path.basename(path))
    name = os.path.splitext(os.path.basename(path))[0]
    return Player(steps, name, program, out, corpus, tool, display_number, root).play()
