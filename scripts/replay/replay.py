#!/usr/bin/env python3
"""Compares the whole program between two builds: every session of the corpus is
played on a copy of each program folder, each under an X server of its own, and
what differs between the two is printed, each with its session and step.

  replay.py compare OLD_PROGRAM_DIR NEW_PROGRAM_DIR [--only PATTERN]... [--jobs N]
                    [--displays FIRST-LAST] [--out DIR] [--corpus DIR] [--tool PATH]
  replay.py list [--only PATTERN]...          the sessions, by name
  replay.py play SESSION PROGRAM_DIR OUT_DIR --corpus DIR --tool PATH [--display N]
  replay.py diff OLD_OUT_DIR NEW_OUT_DIR      what two plays of a session left, compared

A difference is no failure: the developer judges. The exit status is 0 whenever the
comparison ran, 2 for wrong arguments or a corpus that could not be made."""

import argparse
import concurrent.futures
import fnmatch
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import artefacts  # noqa: E402
import gen_sessions  # noqa: E402
import imaging  # noqa: E402
import session as sessionlib  # noqa: E402

SESSION_TIMEOUT = 900
# Kinds of sessions from the longest to play to the shortest.
LENGTH_ORDER = ["element", "large", "example", "cases"]


# ---- sessions ----

def hand_sessions():
    out = {}
    base = os.path.join(HERE, "sessions")
    for folder, _, files in os.walk(base):
        for f in files:
            if f.endswith(".session"):
                path = os.path.join(folder, f)
                out[os.path.relpath(path, base)[:-len(".session")].replace(os.sep, "/")] = path
    return out


def all_sessions(corpus, generated_dir):
    sessions = hand_sessions()
    if corpus:
        sessions.update(gen_sessions.write(os.path.join(corpus, "corpus.json"), generated_dir))
    return dict(sorted(sessions.items()))


def chosen(names, patterns):
    if not patterns:
        return list(names)
    out = []
    for n in names:
        for p in patterns:
            if any(c in p for c in "*?[") and fnmatch.fnmatchcase(n, p) or p in n:
                out.append(n)
                break
    return out


# ---- the corpus ----

def find_tool(given):
    if given:
        return os.path.abspath(given)
    tool = os.path.join(REPO, "build", "tools", "replay-projects", "replay_projects")
    build = os.path.join(REPO, "build")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", REPO, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                       check=True, stdout=subprocess.DEVNULL)
    # Up to date with the tree it belongs to.
    subprocess.run(["cmake", "--build", build, "--target", "replay_projects", "--parallel", "3"], check=True,
                   stdout=subprocess.DEVNULL)
    return tool


def make_corpus(tool, folder):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    out = subprocess.run([tool, "corpus", folder], env=env, capture_output=True)
    if out.returncode != 0 or not os.path.exists(os.path.join(folder, "corpus.json")):
        sys.stderr.write(out.stderr.decode(errors="replace")[-2000:])
        raise SystemExit("replay: the corpus projects were not made")


# ---- comparing two plays ----

def load(out):
    with open(os.path.join(out, "result.json"), encoding="utf-8") as f:
        return json.load(f)


def step_label(result, index):
    steps = result["steps"]
    if index < len(steps):
        s = steps[index]
        return "step %d (line %d: %s)" % (index + 1, s["line"], s["text"])
    return "after the last step"


# Steps that answer or wait for a window another step brought up.
DIALOG_STEPS = {"dialog-ok", "dialog-cancel", "dismiss", "file-dialog", "wait-window"}


def step_groups(steps):
    """(first, end) index ranges: each step with the dialog steps that follow it."""
    groups = []
    for i, s in enumerate(steps):
        verb = s["text"].split()[0] if s["text"].split() else ""
        if groups and verb in DIALOG_STEPS:
            groups[-1][1] = i + 1
        else:
            groups.append([i, i + 1])
    return [tuple(g) for g in groups]


def load_masks():
    return artefacts.Masks.load(os.path.join(HERE, "masks.txt"))


def where(box, areas):
    """The names of the areas (elements, components) a changed box lies in."""
    x0, y0, x1, y1 = box
    names = []
    for a in areas:
        ax, ay, aw, ah = a["rect"]
        if x0 < ax + aw and ax < x1 and y0 < ay + ah and ay < y1:
            names.append(a["name"])
    return names


def describe_regions(found, areas):
    parts = []
    for item in found[:6]:
        if isinstance(item, str):
            parts.append(item)
            continue
        x0, y0, x1, y1 = item
        text = "(%d,%d)-(%d,%d)" % (x0, y0, x1, y1)
        names = where(item, areas)
        if names:
            text += " in " + ", ".join(names)
        parts.append(text)
    if len(found) > 6:
        parts.append("%d regions more" % (len(found) - 6))
    return "; ".join(parts)


def compare_pictures(a_file, b_file, areas=(), masks=None, dialog=None):
    a, b = imaging.read_png(a_file), imaging.read_png(b_file)
    if masks and dialog is not None:
        boxes = masks.dialog_boxes(dialog, b.width, b.height)
        if boxes is None:
            return None
        a, b = imaging.mask(a, boxes), imaging.mask(b, boxes)
    if masks and (a.width, a.height) == (b.width, b.height):
        boxes = []
        for area in areas:
            boxes += masks.boxes(area.get("class", ""), area["rect"])
        a, b = imaging.mask(a, boxes), imaging.mask(b, boxes)
        for area in areas:
            tolerance = masks.noise_of(area.get("class", ""))
            if tolerance:
                x, y, w, h = area["rect"]
                b = imaging.forgive(a, b, (x, y, x + w, y + h), tolerance)
    return imaging.compare(a, b)


def diff(old_out, new_out, masks=None):
    """What differs between two plays of one session, as (step label, text) pairs."""
    masks = masks or load_masks()
    old, new = load(old_out), load(new_out)
    found = []

    def add(index, text, result=new):
        found.append((index, step_label(result, index), text))

    for i, (a, b) in enumerate(zip(old["steps"], new["steps"])):
        if a["status"] != b["status"]:
            add(i, "%s, now %s" % (a["status"], b["status"]))
    # Windows that came and went, by a step and the dialog steps after it: a dialog may
    # come up while its step is being done or while the next one waits for it.
    for first, last in step_groups(new["steps"]):
        for key, word in (("came", "windows that came up"), ("went", "windows that went")):
            wa = sorted(t for s in old["steps"][first:last] for t in s.get("windows", {}).get(key, []))
            wb = sorted(t for s in new["steps"][first:last] for t in s.get("windows", {}).get(key, []))
            if wa != wb:
                add(first, "%s: %s, now %s" % (word, wa or "none", wb or "none"))
    # Dialogs: their titles and pictures, step by step.
    by_step = lambda items: {k: [d for d in items if d["step"] == k] for k in {d["step"] for d in items}}
    da, db = by_step(old["dialogs"]), by_step(new["dialogs"])
    for step in sorted(set(da) | set(db)):
        la, lb = da.get(step, []), db.get(step, [])
        ta, tb = [d["title"] for d in la], [d["title"] for d in lb]
        if ta != tb:
            add(step, "dialog titles %s, now %s" % (ta, tb))
            continue
        for x, y in zip(la, lb):
            if x.get("file") and y.get("file"):
                d = compare_pictures(os.path.join(old_out, x["file"]), os.path.join(new_out, y["file"]),
                                     masks=masks, dialog=x["title"])
                if d:
                    add(step, "dialog %r looks different: %s" % (x["title"], describe_regions(d, [])))
    # Pictures of windows and elements.
    for kind, items_a, items_b in (("shot", old["shots"], new["shots"]), ("value", old["values"], new["values"])):
        ka = {(s["step"], s.get("window", s.get("name"))): s for s in items_a}
        kb = {(s["step"], s.get("window", s.get("name"))): s for s in items_b}
        for key in sorted(set(ka) | set(kb)):
            if key not in ka or key not in kb:
                add(key[0], "%s %s taken only %s" % (kind, key[1], "now" if key in kb else "before"))
                continue
            areas = kb[key].get("areas", [])
            if kind == "value":
                size = imaging.read_png(os.path.join(new_out, kb[key]["file"]))
                areas = [{"class": kb[key].get("class", ""), "rect": [0, 0, size.width, size.height]}]
            d = compare_pictures(os.path.join(old_out, ka[key]["file"]), os.path.join(new_out, kb[key]["file"]),
                                 areas, masks)
            if d:
                if kind == "shot":
                    add(key[0], "the %s window looks different: %s (%s, %s)" % (
                        key[1], describe_regions(d, kb[key].get("areas", [])), ka[key]["file"], kb[key]["file"]))
                else:
                    add(key[0], "the element %s shows another value (%s, %s)" % (key[1], ka[key]["file"],
                                                                                   kb[key]["file"]))
    # Files.
    for a, b in zip(old["collects"], new["collects"]):
        roots_a = [(n, os.path.join(old.get("root", ""), s)) for n, s in ROOT_NAMES]
        roots_b = [(n, os.path.join(new.get("root", ""), s)) for n, s in ROOT_NAMES]

        def reader(out, files, roots):
            def read(rel):
                stored = files[rel]["stored"]
                if not stored:
                    return b""
                with open(os.path.join(out, stored), "rb") as f:
                    return masks.apply(rel, f.read(), roots)
            return read
        lines = artefacts.compare_collects(a["files"], b["files"], masks, reader(old_out, a["files"], roots_a),
                                           reader(new_out, b["files"], roots_b))
        if lines:
            add(b["step"], "files (%s):\n    %s" % (b["label"], "\n    ".join(lines)))
    if old.get("exit") != new.get("exit"):
        add(len(new["steps"]), "the program ended with %s, now %s" % (old.get("exit"), new.get("exit")))
    if old.get("problems") != new.get("problems"):
        add(len(new["steps"]), "%s, now %s" % (old.get("problems"), new.get("problems")))
    found.sort(key=lambda f: f[0])
    return [(label, text) for _, label, text in found]


# The run's own folders as files name them (see player.Player.roots), longest first.
ROOT_NAMES = [("<PROGRAM>", "prog"), ("<WORK>", "work"), ("<HOME>", "home"), ("<TMP>", "tmp"), ("<ROOT>", "")]


# ---- running many sessions ----

class Displays:
    """Display numbers for the X servers, one per session played at a time."""

    def __init__(self, spec, count):
        self.free = queue.Queue()
        if spec:
            first, _, last = spec.partition("-")
            numbers = range(int(first), int(last or first) + 1)
        else:
            numbers = [None] * count
        for n in numbers:
            self.free.put(n)
        self.size = len(numbers)


def play_in_child(name, path, program, out, root, corpus, tool, display):
    args = [sys.executable, os.path.abspath(__file__), "play", path, program, out, "--corpus", corpus,
            "--tool", tool, "--root", root]
    if display is not None:
        args += ["--display", str(display)]
    log = open(out + ".log", "wb")
    p = subprocess.Popen(args, stdout=log, stderr=log, start_new_session=True)
    try:
        p.wait(SESSION_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGTERM)
        try:
            p.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
    finally:
        log.close()
    return p.returncode


def compare(args):
    started = time.monotonic()
    old_dir, new_dir = os.path.abspath(args.old), os.path.abspath(args.new)
    for d in (old_dir, new_dir):
        if not os.path.isfile(os.path.join(d, "korvix40")):
            raise SystemExit("replay: %s holds no program (korvix40)" % d)
    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="replay-compare-")
    os.makedirs(out, exist_ok=True)
    tool = find_tool(args.tool)
    corpus = os.path.abspath(args.corpus) if args.corpus else os.path.join(out, "corpus")
    if not os.path.exists(os.path.join(corpus, "corpus.json")):
        make_corpus(tool, corpus)
    sessions = all_sessions(corpus, os.path.join(out, "generated"))
    names = chosen(sessions, args.only)
    if not names:
        raise SystemExit("replay: no session matches")
    # The long ones first, so that the short ones fill the end.
    names.sort(key=lambda n: (LENGTH_ORDER.index(n.split("/")[0]) if n.split("/")[0] in LENGTH_ORDER
                              else len(LENGTH_ORDER), n))
    jobs = max(1, args.jobs)
    displays = Displays(args.displays, jobs)
    jobs = min(jobs, displays.size)
    masks = load_masks()
    lock = threading.Lock()
    counts = {"sessions": 0, "differences": 0, "failed": 0}

    def session(name):
        # Old, then new, in folders of the same path: what a program shows or writes of
        # its own folders is then alike.
        base = os.path.join(out, "plays", name.replace("/", "__"))
        display = displays.free.get()
        results = []
        try:
            for which, program in (("old", old_dir), ("new", new_dir)):
                target = os.path.join(base, which)
                shutil.rmtree(target, ignore_errors=True)
                os.makedirs(base, exist_ok=True)
                results.append(play_in_child(name, sessions[name], program, target, os.path.join(base, "r"),
                                             corpus, tool, display))
        finally:
            displays.free.put(display)
        lines = []
        if any(rc != 0 for rc in results) or not all(
                os.path.exists(os.path.join(base, w, "result.json")) for w in ("old", "new")):
            lines.append("%s: the session could not be played (%s)" % (name, ", ".join(
                "%s exit %s, log %s" % (w, rc, os.path.join(base, w + ".log")) for w, rc in zip(("old", "new"),
                                                                                              results))))
            counts["failed"] += 1
        else:
            for label, text in diff(os.path.join(base, "old"), os.path.join(base, "new"), masks):
                lines.append("%s %s: %s" % (name, label, text))
        with lock:
            counts["sessions"] += 1
            counts["differences"] += len(lines)
            if lines:
                sys.stdout.write("\n".join(lines) + "\n")
                sys.stdout.flush()

    # As many sessions at a time as there are displays for.
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(session, names))
    took = time.monotonic() - started
    sys.stderr.write("replay: %d sessions, %d differences, %d not played, %d min %d s; plays in %s\n" % (
        counts["sessions"], counts["differences"], counts["failed"], took // 60, took % 60, out))
    return 0


def main(argv):
    parser = argparse.ArgumentParser(prog="replay-compare", description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("compare")
    c.add_argument("old")
    c.add_argument("new")
    c.add_argument("--only", action="append", default=[], help="sessions whose name matches (glob or part)")
    c.add_argument("--jobs", type=int, default=min(16, 2 * (os.cpu_count() or 1)))
    c.add_argument("--displays", help="X display numbers to use, FIRST-LAST (default: any free)")
    c.add_argument("--out", help="folder for the plays (default: a new temporary one)")
    c.add_argument("--corpus", help="a corpus made before (its corpus.json)")
    c.add_argument("--tool", help="replay_projects (default: built in build/)")
    li = sub.add_parser("list")
    li.add_argument("--only", action="append", default=[])
    li.add_argument("--corpus")
    p = sub.add_parser("play")
    p.add_argument("session")
    p.add_argument("program")
    p.add_argument("out")
    p.add_argument("--corpus", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--display", type=int)
    p.add_argument("--root", help="the folder the program runs in (default: OUT_DIR/r)")
    d = sub.add_parser("diff")
    d.add_argument("old")
    d.add_argument("new")
    args = parser.parse_args(argv)
    if args.command == "compare":
        return compare(args)
    if args.command == "list":
        corpus = os.path.abspath(args.corpus) if args.corpus else None
        tmp = tempfile.mkdtemp(prefix="replay-list-")
        try:
            for n in chosen(all_sessions(corpus, tmp), args.only):
                print(n)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        return 0
    if args.command == "play":
        import player
        player.play_file(args.session, args.program, args.out, os.path.abspath(args.corpus),
                         os.path.abspath(args.tool), args.display, args.root)
        return 0
    if args.command == "diff":
        for label, text in diff(args.old, args.new):
            print("%s: %s" % (label, text))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
