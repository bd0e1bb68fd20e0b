#!/usr/bin/env python3
"""scripts/run-headless with this build's program, as scripts/run starts it on a
machine without a display: the VNC port is open on 127.0.0.1 only, the program
runs on the script's own X display, and after SIGTERM to the script the program
has closed normally (its run-time state written) and nothing of the run is left.

    run-headless-test.py PROGRAM   (the staged korvix40 beside "Beispiele")
Exit code 77 (skipped) when Xvfb, x11vnc, xdotool or ss is missing."""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[1] / "run-headless"
CAP = 15.0  # seconds any one step may take before the test gives up


def wait_for(what, done, cap=CAP):
    deadline = time.monotonic() + cap
    while True:
        value = done()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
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


def alive(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def main():
    missing = [t for t in ("Xvfb", "x11vnc", "xdotool", "ss") if not shutil.which(t)]
    if missing:
        print("skipped: " + ", ".join(missing) + " missing (scripts/bootstrap installs them)")
        return 77

    staged = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory(prefix="korvix-headless-") as tmp:
        folder = Path(tmp)
        shutil.copy2(staged, folder / "korvix40")
        (folder / "Beispiele").mkdir()
        shutil.copy2(staged.parent / "Beispiele" / "Counter.prj", folder / "Beispiele")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["KORVIX_VNC_PORT"] = str(free_port())
        run = subprocess.Popen(
            [str(SCRIPT), str(folder / "korvix40"), str(folder / "Beispiele" / "Counter.prj"), "/RUN"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            text = ""
            while "ssh -N" not in text:
                line = run.stdout.readline()
                assert line, "the script ended early:\n" + text
                text += line
            port = int(re.search(r"VNC viewer to 127\.0\.0\.1:(\d+)", text).group(1))
            display = re.search(r"X display (:\d+)", text).group(1)

            addresses = wait_for("the VNC port", lambda: listeners(port))
            assert addresses == ["127.0.0.1"], f"VNC listens on {addresses}"

            # The main window is on the script's display, and the example was started.
            xdo = dict(env, DISPLAY=display)
            wait_for("the main window", lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Korvix Tavren"],
                env=xdo, capture_output=True).returncode == 0)
            wait_for("the start", lambda: (folder / "Backup.prj").exists())
            run_processes = wait_for("the program and both helpers",
                                     lambda: (lambda c: c if len(c) == 3 else None)(children(run.pid)))
            assert sorted(run_processes.values()) == ["Xvfb", "korvix40", "x11vnc"], run_processes

            run.send_signal(signal.SIGTERM)
            assert run.wait(CAP) == 0, "the script's exit code"
            left = [name for pid, name in run_processes.items() if alive(pid)]
            assert not left, f"still running: {left}"
            assert not listeners(port), "the VNC port is still open"
            assert (folder / "Beispiele" / "COUNTER_Default.set").exists(), "no run-time state written"
        finally:
            # A failed run still leaves nothing behind: the script ends its helpers.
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
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
