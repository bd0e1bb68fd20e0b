#!/usr/bin/env python3
"""scripts/run-headless with this build's program, as scripts/run starts it on a
machine without a display: the VNC port is open on 127.0.0.1 only and lets in
only a client that has the password the script printed (or the one of
KORVIX_VNC_PASSWORD_FILE), the program runs on the script's own X display, which
lets in only clients with the run's cookie, and after SIGTERM to the script the
program has closed normally (its run-time state written) and nothing of the run
is left, not in TMPDIR either: started with no runtime folder set, the program gets
one of its own in the run's private folder. The program's windows get frames from the run's window manager, whose
configuration starts no program and whose one menu, on a click on the desktop, is
its list of the windows: minimised, they come back by the mouse alone. A run that
waits starts no process. After a SIGKILL to the script, at any moment of its
start, too (the watcher's first lines included), its helpers end, the program
loses its display and ends without saving, and its private folder goes; so does
the folder when the script ends after its watcher was killed alone. A password
file is read once, at the start.

    run-headless-test.py PROGRAM   (the staged korvix40 beside "Beispiele")
Exit code 77 (skipped) when Xvfb, xauth, x11vnc, openbox, xdotool, xprop, xwininfo,
ss or openssl is missing."""

import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import uuid
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[1] / "run-headless"
CAP = 15.0  # seconds any one step may take before the test gives up


def wait_for(what, done, cap=CAP, seen=None):
    """done()'s first true value; on a timeout the message shows seen(), when given."""
    deadline = time.monotonic() + cap
    while True:
        value = done()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what + (f": {seen()}" if seen else ""))
        time.sleep(0.02)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listeners(port):
    """Local addresses listening on the TCP port."""
    out = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        local = line.split()[3]
        address, _, p = local.rpartition(":")
        if p == str(port):
            found.append(address)
    return found


def children(pid):
    """Processes whose parent is pid, with their command names."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2 :].split()[1])
        if ppid == pid:
            found[int(entry.name)] = name
    return found


def environment(pid):
    entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    return dict(e.decode(errors="replace").split("=", 1) for e in entries if b"=" in e)


MARK = "KORVIX_HEADLESS_TEST_RUN"


def marked(env):
    """The environment with a mark of a run of its own, which every process the run
    starts inherits: what is left of the run is found by it."""
    return dict(env, **{MARK: uuid.uuid4().hex})


def left_of(env):
    """The processes still running that carry the run's mark, by pid and name."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or not alive(int(entry.name)):
            continue
        try:
            if environment(int(entry.name)).get(MARK) == env[MARK]:
                found[int(entry.name)] = (entry / "comm").read_text().strip()
        except OSError:
            continue
    return found


def check_x_access(display, processes, folder):
    """The run's X cookie is in a file only this user can read, given to the program
    and x11vnc; an X client without it, or with another cookie, is refused."""
    given = {name: environment(pid).get("XAUTHORITY") for pid, name in processes.items()}
    cookie = Path(given["korvix40"] or "")
    assert given["x11vnc"] == str(cookie) and cookie.is_file(), f"XAUTHORITY given: {given}"
    for path, mode in ((cookie, 0o600), (cookie.parent, 0o700)):
        info = path.stat()
        assert (info.st_uid, info.st_mode & 0o777) == (os.getuid(), mode), f"{path}: {oct(info.st_mode)}"

    empty = folder / "empty.xauth"
    empty.touch()
    other = folder / "other.xauth"
    other.touch()
    subprocess.run(["xauth", "-q", "-f", str(other), "add", display, ".", os.urandom(16).hex()], check=True)
    for what, authority, let_in in (("no cookie", empty, False), ("another cookie", other, False),
                                    ("the run's cookie", cookie, True)):
        client = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                env=dict(os.environ, DISPLAY=display, XAUTHORITY=str(authority)))
        assert (client.returncode == 0) == let_in, f"an X client with {what}: {client}"
    return cookie


def framed_windows(display, cookie, pid):
    """The program's visible windows, each with whether the window manager put it in a
    frame: its parent is not the root window, and it has a title bar above it."""
    xenv = dict(os.environ, DISPLAY=display, XAUTHORITY=str(cookie))
    listed = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            env=xenv, capture_output=True, text=True).stdout.split()
    found = {}
    for window in listed:
        tree = subprocess.run(["xwininfo", "-children", "-id", window], env=xenv,
                              capture_output=True, text=True).stdout
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
        extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=xenv,
                                 capture_output=True, text=True).stdout
        sides = re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents)
        found[window] = bool(root and parent and root.group(1) != parent.group(1)
                             and sides and int(sides.group(3)) > 0)
    return found


def alive(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def receive(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError(f"closed after {len(data)} of {n} bytes")
        data += chunk
    return data


def vnc_response(password, challenge):
    """The challenge DES-encrypted with the password as VNC authentication does it:
    the key is the password's first eight bytes, each with its bits reversed."""
    key = bytes(int(f"{b:08b}"[::-1], 2) for b in password.encode()[:8].ljust(8, b"\0"))
    return subprocess.run(
        ["openssl", "enc", "-des-ecb", "-provider", "legacy", "-provider", "default", "-nopad",
         "-K", key.hex()], input=challenge, capture_output=True, check=True).stdout


def rfb_login(port, password):
    """An RFB 3.8 handshake: the security types the server offers, and the server's
    verdict on the client's choice: None when password is None, else VNC
    authentication with it. The verdict is 0 for "let in"; a closed connection
    counts as refused."""
    with socket.create_connection(("127.0.0.1", port), timeout=CAP) as sock:
        version = receive(sock, 12)
        assert version.startswith(b"RFB 003."), version
        sock.sendall(b"RFB 003.008\n")
        count = receive(sock, 1)[0]
        assert count > 0, "the server refused the connection: " + repr(sock.recv(1024))
        offered = list(receive(sock, count))
        try:
            if password is None:
                sock.sendall(bytes([1]))
            else:
                sock.sendall(bytes([2]))
                sock.sendall(vnc_response(password, receive(sock, 16)))
            verdict = int.from_bytes(receive(sock, 4), "big")
        except (ConnectionError, OSError):
            verdict = -1
        return offered, verdict


def check_vnc_password(port, password):
    for tried, let_in in ((None, False), ("wrong123", False), (password, True)):
        offered, verdict = rfb_login(port, tried)
        assert 1 not in offered and 2 in offered, f"security types offered: {offered}"
        assert (verdict == 0) == let_in, f"password {tried!r}: verdict {verdict}"


def start(program, env, *arguments, script=SCRIPT):
    return subprocess.Popen(
        [str(script), str(program), *arguments],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def connect_text(run):
    """What the script printed up to the line that tells how to tunnel."""
    text = ""
    while "ssh -N" not in text:
        line = run.stdout.readline()
        assert line, "the script ended early:\n" + text
        text += line
    return text


def stop(run):
    """Ends a script that is still running (a failed check), helpers included."""
    if run.poll() is None:
        leftovers = children(run.pid)
        run.terminate()
        try:
            run.wait(CAP)
        except subprocess.TimeoutExpired:
            for pid in [run.pid, *leftovers]:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            run.wait()
    run.stdout.close()


def password_file(folder, name, mode, link=False, owner=None):
    """A password file "Eigen42" with the mode and owner; with link, a symbolic link to it."""
    path = folder / name
    subprocess.run(["x11vnc", "-storepasswd", "Eigen42", str(path)], capture_output=True, check=True)
    path.chmod(mode)
    if owner is not None:
        os.chown(path, owner, -1)
    if link:
        path.with_suffix(".link").symlink_to(path)
        return path.with_suffix(".link")
    return path


def argument_after(pid, option):
    words = Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")
    return words[words.index(option) + 1]


def own_password_file(folder, env):
    """KORVIX_VNC_PASSWORD_FILE: its password lets in, for the whole run even when the
    file is rewritten (x11vnc is given a private copy); a file that other users may
    read or that belongs to another user is refused before anything starts. A
    symbolic link counts as the file it names."""
    cases = [("own, 0600", dict(mode=0o600), None),
             ("own, 0640", dict(mode=0o640), "may be read by other users (chmod 600 it)"),
             ("link to own, 0600", dict(mode=0o600, link=True), None),
             ("link to own, 0640", dict(mode=0o640, link=True), "may be read by other users (chmod 600 it)")]
    # Only a user who may read other users' files can be handed one that is private to another.
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody").pw_uid
        cases += [("another user's, 0600", dict(mode=0o600, owner=nobody), "belongs to another user"),
                  ("link to another user's, 0600", dict(mode=0o600, owner=nobody, link=True),
                   "belongs to another user")]
    for n, (what, made, refusal) in enumerate(cases):
        chosen = password_file(folder, f"pass{n}", **made)
        case_env = dict(env, KORVIX_VNC_PASSWORD_FILE=str(chosen), KORVIX_VNC_PORT=str(free_port()))
        if refusal:
            refused = subprocess.run([str(SCRIPT), "/bin/true"], env=case_env,
                                     capture_output=True, text=True, timeout=CAP)
            assert refused.returncode == 1 and refusal in refused.stderr, f"{what}: {refused}"
            continue
        # Any program that waits does: this run looks at the VNC server only.
        run = start(shutil.which("sleep"), case_env, "60")
        try:
            text = connect_text(run)
            assert f"with the password in {chosen}" in text, f"{what}: {text}"
            port = int(re.search(r"VNC viewer to 127\.0\.0\.1:(\d+)", text).group(1))
            check_vnc_password(port, "Eigen42")
            subprocess.run(["x11vnc", "-storepasswd", "Anders77", str(chosen.resolve())],
                           capture_output=True, check=True)
            for tried, let_in in (("Eigen42", True), ("Anders77", False)):
                verdict = rfb_login(port, tried)[1]
                assert (verdict == 0) == let_in, f"{what}, rewritten: password {tried!r}: verdict {verdict}"
            vnc = next(pid for pid, name in children(run.pid).items() if name == "x11vnc")
            given = Path(argument_after(vnc, "-rfbauth"))
            info = given.stat()
            assert (given.parent == Path(environment(vnc)["XAUTHORITY"]).parent
                    and (info.st_uid, info.st_mode & 0o777) == (os.getuid(), 0o600)), \
                f"{what}: x11vnc reads {given}, mode {oct(info.st_mode)}"
        finally:
            stop(run)


def killed_script(env):
    """A SIGKILL runs none of the script's traps: the helpers and the watcher still end
    and the private folder goes. The program, here one that needs no display, is left."""
    run = start(shutil.which("sleep"), dict(env, KORVIX_VNC_PORT=str(free_port())), "60")
    program = None
    try:
        text = connect_text(run)
        port = int(re.search(r"VNC viewer to 127\.0\.0\.1:(\d+)", text).group(1))
        five = ["Xvfb", "bash", "openbox", "sleep", "x11vnc"]
        processes = wait_for("the program, the helpers and the watcher", lambda: (
            lambda c: c if sorted(c.values()) == five else None)(children(run.pid)))
        watcher = next(pid for pid, name in processes.items() if name == "bash")
        program = next(pid for pid, name in processes.items() if name == "sleep")
        run_pids = [pid for pid in processes if pid != program] + list(children(watcher))
        vnc = next(pid for pid, name in processes.items() if name == "x11vnc")
        private = Path(environment(vnc)["XAUTHORITY"]).parent
        assert private.is_dir(), private

        run.kill()
        run.wait(CAP)
        wait_for("the run's helpers and watcher to end",
                 lambda: not any(alive(pid) for pid in run_pids))
        wait_for("the private folder to go", lambda: not private.exists())
        assert not listeners(port), "the VNC port is still open"
    finally:
        stop(run)
        if program is not None and alive(program):
            os.kill(program, signal.SIGKILL)


def killed_during_start(folder, env):
    """A SIGKILL at any moment of the start, from before the private folder is made
    to the program's window on the screen: nothing of the run is left, neither a
    process (the program loses its display and ends) nor the private folder, and
    the program saved nothing."""
    moments = [0.02, 0.05, 0.08, 0.12, 0.16, 0.25, 0.35, 0.5, 1.0, "window"]
    for n, moment in enumerate(moments):
        place = folder / f"killed{n}"
        # Where the script's private folder goes, alone.
        (place / "tmp").mkdir(parents=True)
        shutil.copy2(folder / "Beispiele" / "Counter.prj", place)
        run_env = marked(dict(env, TMPDIR=str(place / "tmp"), KORVIX_VNC_PORT=str(free_port())))
        run = start(folder / "korvix40", run_env, str(place / "Counter.prj"), "/RUN")
        try:
            if moment == "window":
                display = re.search(r"X display (:\d+)", connect_text(run)).group(1)
                cookie = next(Path(run_env["TMPDIR"]).glob("*/xauthority"))
                wait_for("the main window", lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", "^Korvix Tavren"],
                    env=dict(env, DISPLAY=display, XAUTHORITY=str(cookie)),
                    capture_output=True).returncode == 0)
            else:
                time.sleep(moment)
            run.kill()
            run.wait(CAP)
            wait_for(f"the run killed at {moment} to end", lambda: not left_of(run_env),
                     seen=lambda: left_of(run_env))
            left = list((place / "tmp").iterdir())
            assert not left, f"killed at {moment}: left {left}"
            saved = [p.name for p in place.iterdir() if p.name not in ("tmp", "Counter.prj")]
            assert not saved, f"killed at {moment}: the program saved {saved}"
        finally:
            stop(run)
            for pid in left_of(run_env):
                os.kill(pid, signal.SIGKILL)


def killed_while_the_watcher_starts(folder, env):
    """A SIGKILL while the watcher is between its first lines, held there by a pause
    in a copy of the script, at ten moments of it: the watcher, which learns of it by
    the parent-death signal, still ends with the folder it makes, and nothing of the
    run is left, neither a process nor the private folder."""
    text = SCRIPT.read_text()
    after = 'trap "" PIPE\n'
    assert text.count(after) == 1, "the watcher's line to pause after"
    paused = folder / "run-headless-paused"
    paused.write_text(text.replace(after, after + "sleep 0.3\n"))
    paused.chmod(0o700)
    runs = []
    try:
        for n in range(10):
            moment = 0.05 + n * 0.3 / 9
            place = folder / f"paused{n}"
            place.mkdir()
            run_env = marked(dict(env, TMPDIR=str(place), KORVIX_VNC_PORT=str(free_port())))
            run = start(shutil.which("true"), run_env, script=paused)
            runs.append((moment, run, run_env, place))
            time.sleep(moment)
            run.kill()
            run.wait(CAP)

        def left():
            found = {}
            for moment, _, run_env, place in runs:
                processes, files = left_of(run_env), [p.name for p in place.iterdir()]
                if processes or files:
                    found[f"{moment:.2f} s"] = (sorted(processes.values()), files)
            return found
        wait_for("the runs killed while the watcher starts to end", lambda: not left(),
                 seen=lambda: f"{len(left())} of {len(runs)} left something: {left()}")
    finally:
        for _, run, run_env, _ in runs:
            stop(run)
            for pid in left_of(run_env):
                os.kill(pid, signal.SIGKILL)


# Window manager actions that start a program or end the window manager; the names
# are read without regard to case.
STARTERS = ("execute", "exit", "restart", "sessionlogout")
# The menus the window manager builds itself from the windows it manages.
WINDOW_LISTS = ("client-list-combined-menu", "client-list-menu")


def window_manager_files(name, env):
    """Where openbox, started with the environment, looks for a configuration file
    of that name, first to last."""
    if name.startswith("/"):
        return [Path(name)]
    home = env.get("XDG_CONFIG_HOME") or str(Path(env.get("HOME", "/")) / ".config")
    dirs = (env.get("XDG_CONFIG_DIRS") or "/etc/xdg").split(":")
    return [Path(d) / "openbox" / name for d in dict.fromkeys([home, *dirs])]


def starters_in(path):
    """The actions in the configuration file that start a program or end the window
    manager, the menus that a program makes, and menus shown other than the window
    manager's own window lists."""
    found = []
    for element in ElementTree.parse(path).iter():
        tag = element.tag.rpartition("}")[2]
        name = element.get("name", "").lower()
        if tag == "action" and name in STARTERS:
            found.append(f"{path}: action {element.get('name')}")
        if tag == "action" and name == "showmenu":
            shown = [m.text.strip() for m in element if m.tag.rpartition("}")[2] == "menu" and m.text]
            if len(shown) != 1 or shown[0] not in WINDOW_LISTS:
                found.append(f"{path}: a menu {shown} other than the window list")
        if element.get("execute") is not None:
            found.append(f"{path}: {tag} made by {element.get('execute')}")
    return found


def shown_windows(xenv):
    return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", ""],
                              env=xenv, capture_output=True, text=True).stdout.split())


def window_manager_caught_up(xenv):
    """Returns once the window manager has handled all that reached the display
    before: it answers a request for one desktop more, or one fewer, in its turn
    (their number goes back and forth, however often it is asked)."""
    def desktops():
        return subprocess.run(["xdotool", "get_num_desktops"], env=xenv,
                              capture_output=True, text=True).stdout.strip()
    now = int(desktops())
    wanted = str(now + 1 if now % 2 else now - 1)
    subprocess.run(["xdotool", "set_num_desktops", wanted], env=xenv, check=True)
    wait_for("the window manager", lambda: desktops() == wanted)


def xdotool(xenv, *words):
    subprocess.run(["xdotool", *map(str, words)], env=xenv, check=True)


def managed_windows(xenv):
    """The windows the window manager lists as the ones it manages."""
    listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=xenv,
                            capture_output=True, text=True).stdout
    return {int(w, 16) for w in re.findall(r"0x[0-9a-f]+", listed)}


def shown_menus(xenv, before):
    """The windows shown since `before` that hold no window the window manager manages
    (those are in its frames): its own, as its menus."""
    managed = managed_windows(xenv)
    found = set()
    for window in shown_windows(xenv) - before:
        tree = subprocess.run(["xwininfo", "-tree", "-id", window], env=xenv,
                              capture_output=True, text=True).stdout
        if not {int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M)} & managed:
            found.add(window)
    return found


def click_through_desktop_menu(xenv, button, at, check):
    """Opens the menu that a click with the button on the desktop at `at` shows and
    clicks into it with the left button, row by row 4 pixels apart from its top,
    opening it again whenever a click closed it, until check(), called after each
    click has reached the window manager, is true; returns check()'s last value."""
    before = shown_windows(xenv)

    def opened():
        xdotool(xenv, "mousemove", *at, "click", button)
        window_manager_caught_up(xenv)
        menus = shown_menus(xenv, before)
        assert len(menus) == 1, f"button {button} on the desktop showed the menus {menus}"
        shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", menus.pop()], env=xenv,
                               capture_output=True, text=True, check=True).stdout
        return [int(re.search(rf"^{key}=(-?\d+)$", shape, re.M).group(1)) for key in ("X", "Y", "WIDTH", "HEIGHT")]

    x, y, width, height = opened()
    done = None
    for row in range(2, height, 4):
        if not shown_menus(xenv, before):
            opened()
        xdotool(xenv, "mousemove", x + width // 2, y + row, "click", "1")
        window_manager_caught_up(xenv)
        done = check()
        if done:
            break
    if shown_menus(xenv, before):
        xdotool(xenv, "key", "Escape")
        window_manager_caught_up(xenv)
    return done


def window_states(xenv, windows):
    """Each window's state as the window manager keeps it (Normal, Iconic) and its map state."""
    found = {}
    for window in windows:
        state = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=xenv,
                               capture_output=True, text=True).stdout
        info = subprocess.run(["xwininfo", "-id", window], env=xenv, capture_output=True, text=True).stdout
        found[window] = (next(iter(re.findall(r"window state: (\w+)", state)), None),
                         next(iter(re.findall(r"Map State: (\w+)", info)), None))
    return found


def minimised_and_back(xenv, windows):
    """The windows minimised (as by a click on the "_" of a frame) are off the screen and
    come back by the mouse alone: a left click on the desktop shows the window list,
    a click on a minimised window's row there brings it back."""
    for window in windows:
        xdotool(xenv, "windowminimize", window)
    wait_for("the windows to be minimised", lambda: all(
        s == ("Iconic", "IsUnMapped") for s in window_states(xenv, windows).values()),
        seen=lambda: window_states(xenv, windows))

    def shown():
        return sum(s == ("Normal", "IsViewable") for s in window_states(xenv, windows).values())
    # Each click on a row brings back one window at least (its transients with it).
    for _ in windows:
        if shown() == len(windows):
            break
        before = shown()
        click_through_desktop_menu(xenv, "1", (1270, 790), lambda: shown() > before)
    assert shown() == len(windows), f"after the window list: {window_states(xenv, windows)}"


def window_manager_starts_nothing(env):
    """The window manager of a run reads a configuration (its --config-file, and the
    menu files that names, looked up as openbox does) with no action that starts a
    program or ends the window manager, no menu that a program makes, and no menu
    but its own list of the windows. A click with any button on the desktop shows
    that list, and a click on any of its rows opens no window, starts no program
    and leaves the window manager running."""
    run = start(shutil.which("sleep"), dict(env, KORVIX_VNC_PORT=str(free_port())), "60")
    try:
        display = re.search(r"X display (:\d+)", connect_text(run)).group(1)
        wm = wait_for("the window manager", lambda: next(
            (pid for pid, name in children(run.pid).items() if name == "openbox"), None))
        wm_env = environment(wm)
        words = Path(f"/proc/{wm}/cmdline").read_bytes().decode().split("\0")
        if "--config-file" in words:
            rc = Path(argument_after(wm, "--config-file"))
        else:
            rc = next(p for p in window_manager_files("rc.xml", wm_env) if p.is_file())
        named = [f.text.strip() for f in ElementTree.parse(rc).iter()
                 if f.tag.rpartition("}")[2] == "file" and f.text]
        # When it can read none of the named files, openbox reads "menu.xml".
        menus = [p for name in [*named, "menu.xml"] for p in window_manager_files(name, wm_env)
                 if p.is_file()]
        found = [entry for path in dict.fromkeys([rc, *menus]) for entry in starters_in(path)]
        assert not found, "the window manager offers:\n" + "\n".join(found)

        xenv = dict(env, DISPLAY=display, XAUTHORITY=wm_env["XAUTHORITY"])
        managed = managed_windows(xenv)

        def nothing_started():
            assert alive(wm) and not children(wm), f"the window manager runs {children(wm)}"
            assert managed_windows(xenv) == managed, f"windows opened: {managed_windows(xenv) - managed}"
            return False
        for button in ("3", "2", "1"):
            click_through_desktop_menu(xenv, button, (640, 400), nothing_started)
    finally:
        stop(run)


def descendants(pid):
    """The processes that descend from pid, by pid and name."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            parents[int(entry.name)] = (int(stat[stat.rindex(")") + 2:].split()[1]),
                                        stat[stat.index("(") + 1: stat.rindex(")")])
    found, todo = {}, [pid]
    while todo:
        parent = todo.pop()
        for child, (ppid, name) in parents.items():
            if ppid == parent and child not in found:
                found[child] = name
                todo.append(child)
    return found


def quiet_while_it_runs(env):
    """While the program runs and nothing happens, the run starts no process: the
    watcher waits for the script's end by reading a pipe whose other end the script
    alone holds (no helper, no program and not the watcher itself), so that the end
    of file comes as soon as the script is gone."""
    run_env = marked(dict(env, KORVIX_VNC_PORT=str(free_port())))
    run = start(shutil.which("sleep"), run_env, "60")
    try:
        connect_text(run)
        five = ["Xvfb", "bash", "openbox", "sleep", "x11vnc"]
        processes = wait_for("the program, the helpers and the watcher", lambda: (
            lambda c: c if sorted(c.values()) == five else None)(children(run.pid)))
        watcher = next(pid for pid, name in processes.items() if name == "bash")

        before = descendants(run.pid)
        started = {}
        quiet = time.monotonic() + 20
        while time.monotonic() < quiet:
            started.update({pid: name for pid, name in descendants(run.pid).items() if pid not in before})
            time.sleep(0.02)
        assert len(started) <= 1, f"{len(started)} processes started in 20 quiet seconds: {started}"

        waits_on = os.readlink(f"/proc/{watcher}/fd/0")
        holders = {}
        for pid in left_of(run_env):
            try:
                for fd in Path(f"/proc/{pid}/fd").iterdir():
                    if os.readlink(fd) == waits_on:
                        flags = Path(f"/proc/{pid}/fdinfo/{fd.name}").read_text()
                        mode = int(re.search(r"flags:\s+([0-7]+)", flags).group(1), 8) & os.O_ACCMODE
                        holders.setdefault(pid, []).append(mode)
            except OSError:
                continue
        expected = {run.pid: [os.O_WRONLY], watcher: [os.O_RDONLY]}
        assert waits_on.startswith("pipe:") and holders == expected, \
            f"the watcher reads {waits_on}, held (by pid: access modes) by {holders}, not {expected}"
    finally:
        stop(run)
        for pid in left_of(run_env):
            os.kill(pid, signal.SIGKILL)


def killed_watcher(env):
    """The watcher killed on its own: the script still ends its run, removes the private
    folder itself, and nothing of the run is left."""
    run_env = marked(dict(env, KORVIX_VNC_PORT=str(free_port())))
    run = start(shutil.which("sleep"), run_env, "60")
    try:
        connect_text(run)
        five = ["Xvfb", "bash", "openbox", "sleep", "x11vnc"]
        processes = wait_for("the program, the helpers and the watcher", lambda: (
            lambda c: c if sorted(c.values()) == five else None)(children(run.pid)))
        watcher = next(pid for pid, name in processes.items() if name == "bash")
        vnc = next(pid for pid, name in processes.items() if name == "x11vnc")
        private = Path(environment(vnc)["XAUTHORITY"]).parent
        os.kill(watcher, signal.SIGKILL)
        wait_for("the watcher to end", lambda: not alive(watcher))

        run.send_signal(signal.SIGTERM)
        run.wait(CAP)
        wait_for("the run to end", lambda: not left_of(run_env), seen=lambda: left_of(run_env))
        assert not private.exists(), f"the private folder {private} is left"
    finally:
        stop(run)
        for pid in left_of(run_env):
            os.kill(pid, signal.SIGKILL)


def main():
    tools = ("Xvfb", "xauth", "x11vnc", "openbox", "xdotool", "xprop", "xwininfo", "ss", "openssl")
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("skipped: " + ", ".join(missing) + " missing (scripts/bootstrap installs them)")
        return 77

    staged = Path(sys.argv[1]).resolve()
    # Two halves that CTest may run side by side, each well inside its time: the program's
    # own run with the kills around its start, and the helpers' checks.
    part = sys.argv[2] if len(sys.argv) > 2 else "all"
    if part not in ("all", "program", "helpers"):
        print(f"unknown part {part!r}: all, program or helpers")
        return 2
    with tempfile.TemporaryDirectory(prefix="korvix-headless-") as tmp:
        folder = Path(tmp)
        shutil.copy2(staged, folder / "korvix40")
        (folder / "Beispiele").mkdir()
        shutil.copy2(staged.parent / "Beispiele" / "Counter.prj", folder / "Beispiele")
        # Run as where the script is used (a root shell, su, cron): with no runtime folder set.
        decided_here = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KORVIX_VNC_PASSWORD_FILE", "XDG_RUNTIME_DIR")
        env = {k: v for k, v in os.environ.items() if k not in decided_here}
        env["KORVIX_VNC_PORT"] = str(free_port())
        if part in ("all", "program"):
            # A TMPDIR of the run's own, to see what it holds afterwards.
            (folder / "tmp").mkdir()
            run = start(folder / "korvix40", dict(env, TMPDIR=str(folder / "tmp")),
                        str(folder / "Beispiele" / "Counter.prj"), "/RUN")
            try:
                text = connect_text(run)
                port = int(re.search(r"VNC viewer to 127\.0\.0\.1:(\d+)", text).group(1))
                password = re.search(r"with the password ([A-Za-z0-9]{8})\.", text).group(1)
                display = re.search(r"X display (:\d+)", text).group(1)

                addresses = wait_for("the VNC port", lambda: listeners(port))
                assert addresses == ["127.0.0.1"], f"VNC listens on {addresses}"
                check_vnc_password(port, password)

                # Named by what they run once the script's children have started them.
                # The watcher, which removes the private folder should the script be killed, runs bash.
                five = ["Xvfb", "bash", "korvix40", "openbox", "x11vnc"]
                run_processes = wait_for("the program, the helpers and the watcher", lambda: (
                    lambda c: c if sorted(c.values()) == five else None)(children(run.pid)))
                cookie = check_x_access(display, run_processes, folder)
                # The program's runtime folder is the run's, in its private folder, for it alone.
                program = next(pid for pid, name in run_processes.items() if name == "korvix40")
                runtime = Path(environment(program).get("XDG_RUNTIME_DIR", "(none)"))
                assert runtime.parent == cookie.parent, f"runtime folder {runtime}, private folder {cookie.parent}"
                assert runtime.stat().st_mode & 0o7777 == 0o700, f"runtime folder mode {runtime.stat().st_mode:o}"

                # The main window is on the script's display, and the example was started.
                xdo = dict(env, DISPLAY=display, XAUTHORITY=str(cookie))
                wait_for("the main window", lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", "^Korvix Tavren"],
                    env=xdo, capture_output=True).returncode == 0)
                wait_for("the start", lambda: (folder / "Backup.prj").exists())
                # The main window and the panel, each in a frame a VNC user can move it by.
                wait_for("frames around the program's windows", lambda: (
                    lambda w: len(w) >= 2 and all(w.values()))(framed_windows(display, cookie, program)),
                    seen=lambda: framed_windows(display, cookie, program))
                minimised_and_back(xdo, list(framed_windows(display, cookie, program)))

                run.send_signal(signal.SIGTERM)
                assert run.wait(CAP) == 0, "the script's exit code"
                left = [name for pid, name in run_processes.items() if alive(pid)]
                assert not left, f"still running: {left}"
                assert not listeners(port), "the VNC port is still open"
                assert (folder / "Beispiele" / "COUNTER_Default.set").exists(), "no run-time state written"
                left = sorted(p.name for p in (folder / "tmp").iterdir())
                assert not left, f"the run left in TMPDIR: {left}"
            finally:
                # A failed run still leaves nothing behind: the script ends its helpers.
                stop(run)
            own_password_file(folder, env)
            killed_script(env)
            killed_during_start(folder, env)
        if part in ("all", "helpers"):
            killed_while_the_watcher_starts(folder, env)
            killed_watcher(env)
            window_manager_starts_nothing(env)
            quiet_while_it_runs(env)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
