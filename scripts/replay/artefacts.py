"""What a session leaves behind in its folders: every file made, changed or removed
since the program started (content, mode, link), and the comparison of two such
records with the masks that take out what differs from run to run by nature
(clock times, paths of the run's own folders)."""

import difflib
import fnmatch
import hashlib
import os
import re
import shlex
import shutil
import stat


def _state(path):
    """(kind, mode, what) of a path: a file's digest, a link's target, a folder."""
    st = os.lstat(path)
    mode = stat.S_IMODE(st.st_mode)
    if stat.S_ISLNK(st.st_mode):
        return ("link", mode, os.readlink(path))
    if stat.S_ISDIR(st.st_mode):
        return ("dir", mode, "")
    if stat.S_ISREG(st.st_mode):
        h = hashlib.sha1()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
        return ("file", mode, h.hexdigest())
    return ("other", mode, "")


def snapshot(root):
    """Every path below root (relative, "/" separated) with its state."""
    out = {}
    if not os.path.isdir(root):
        return out
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            try:
                out[rel] = _state(full)
            except OSError:
                continue
        # A link to a folder is a link, not a folder to walk.
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
    return out


def changes(before, after):
    """Paths whose state differs: {rel: state or None for gone}."""
    out = {}
    for rel, state in after.items():
        if before.get(rel) != state:
            if state[0] == "dir" and rel in before and before[rel][0] == "dir":
                continue  # a folder's mode change only
            out[rel] = state
    for rel in before:
        if rel not in after:
            out[rel] = None
    return out


def keep(root, rel, store):
    """Copies a changed file's bytes into the store; the stored path, or ""."""
    src = os.path.join(root, rel)
    if os.path.islink(src) or not os.path.isfile(src):
        return ""
    dst = os.path.join(store, rel)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copyfile(src, dst)
    return dst


# ---- masks ----

class Masks:
    """Rules from a masks file: "ignore GLOB" leaves a path out, "mask GLOB REGEX" replaces
    what the regular expression finds in text files whose path matches by "<masked>".
    Paths are "program/...", "work/...", "home/..." as a collect names them; "name REGEX"
    replaces what the expression finds in paths by "<masked>" (a time in a file's name). "picture
    CLASS X0 Y0 X1 Y1" blacks out that part of every panel element of the class in
    pictures (places as a session gives them in an element: N, end-N, N%); "noise CLASS N"
    lets the colours of an element of the class differ by up to N in each channel; "dialog
    TITLE X0 Y0 X1 Y1" blacks out that part of the pictures of dialogs with the title (a
    glob, quoted where it holds blanks), "dialog TITLE unpictured" compares such dialogs by
    their title alone."""

    def __init__(self, text=""):
        self.ignored, self.masked, self.pictures, self.noise, self.dialogs, self.names = [], [], [], [], [], []
        for number, line in enumerate(text.splitlines(), 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if parts[0] == "ignore" and len(parts) == 2:
                self.ignored.append(parts[1])
            elif parts[0] == "mask" and len(parts) == 3:
                self.masked.append((parts[1], re.compile(parts[2], re.M)))
            elif parts[0] == "picture" and len(line.split()) == 6:
                words = line.split()
                self.pictures.append((words[1], words[2:]))
            elif parts[0] == "name" and len(parts) >= 2:
                self.names.append(re.compile(line.split(None, 1)[1]))
            elif parts[0] == "noise" and len(line.split()) == 3 and line.split()[2].isdigit():
                self.noise.append((line.split()[1], int(line.split()[2])))
            elif parts[0] == "dialog" and len(shlex.split(line)) in (3, 6):
                words = shlex.split(line)
                self.dialogs.append((words[1], words[2:]))
            else:
                raise ValueError("masks:%d: ignore GLOB, mask GLOB REGEX, name REGEX, picture CLASS X0 Y0 X1 Y1, "
                                 "noise CLASS N, "
                                 "dialog TITLE X0 Y0 X1 Y1 or dialog TITLE unpictured" % number)

    @classmethod
    def load(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls(f.read())

    def boxes(self, element_class, rect):
        """The boxes (x0, y0, x1, y1) to black out of an element of the class at rect."""
        x, y, w, h = rect
        out = []
        for glob, (x0, y0, x1, y1) in self.pictures:
            if fnmatch.fnmatchcase(element_class, glob):
                out.append((x + place(x0, w), y + place(y0, h), x + place(x1, w), y + place(y1, h)))
        return out

    def dialog_boxes(self, title, width, height):
        """None when dialogs of the title are not compared by picture, else the boxes to black out."""
        boxes = []
        for glob, words in self.dialogs:
            if fnmatch.fnmatchcase(title, glob):
                if words == ["unpictured"]:
                    return None
                x0, y0, x1, y1 = words
                boxes.append((place(x0, width), place(y0, height), place(x1, width), place(y1, height)))
        return boxes

    def noise_of(self, element_class):
        return max([n for glob, n in self.noise if fnmatch.fnmatchcase(element_class, glob)], default=0)

    def rename(self, rel):
        for regex in self.names:
            rel = regex.sub("<masked>", rel)
        return rel

    def ignores(self, rel):
        return any(fnmatch.fnmatchcase(rel, g) for g in self.ignored)

    def apply(self, rel, data, roots):
        """The bytes as compared: the run's own folders named, masked rules applied."""
        for name, path in roots:
            data = data.replace(path.encode(), name.encode())
        text = as_text(data)
        if text is None:
            return data
        for glob, regex in self.masked:
            if fnmatch.fnmatchcase(rel, glob):
                text = regex.sub("<masked>", text)
        return text.encode("utf-8")


def place(word, size):
    """A place along a side of `size`: "N" from its start, "end-N"/"end+N" from its end, "N%"."""
    word = str(word)
    if word.startswith("end"):
        return size + int(float(word[3:] or 0))
    if word.endswith("%"):
        return int(size * float(word[:-1]) / 100)
    return int(float(word))


def as_text(data):
    """The bytes as text when they are text (UTF-8, else Windows-1252 without control
    characters but line ends and tabs), else None."""
    if b"\0" in data:
        return None
    for codec in ("utf-8", "cp1252"):
        try:
            text = data.decode(codec)
        except UnicodeDecodeError:
            continue
        if all(c >= " " or c in "\r\n\t" for c in text):
            return text
    return None


def describe_state(state):
    if state is None:
        return "removed"
    kind, mode, what = state
    if kind == "link":
        return "a link to %s" % what
    if kind == "file" and what.startswith("a copy of"):
        return "%s, mode %04o" % (what, mode)
    if kind == "file":
        return "a file, mode %04o" % mode
    return "a %s, mode %04o" % (kind, mode)


def compare_files(rel, old, new):
    """What differs between two bytes of the same path: [] when nothing, else lines."""
    if old == new:
        return []
    a, b = as_text(old), as_text(new)
    if a is not None and b is not None:
        diff = difflib.unified_diff(a.splitlines(), b.splitlines(), "old/" + rel, "new/" + rel, lineterm="", n=1)
        return list(diff)
    at = next((i for i in range(min(len(old), len(new))) if old[i] != new[i]), min(len(old), len(new)))
    return ["%s: %d and %d bytes, differ at offset %d" % (rel, len(old), len(new), at)]


def compare_collects(old, new, masks, read_old, read_new):
    """The differences of two collects, {rel: state-and-stored-file}, as text lines.
    read_old(rel)/read_new(rel) give the stored bytes (masks applied)."""
    lines = []
    # Paths by their masked names; the readers get the path as it was.
    old_by = {masks.rename(rel): rel for rel in old}
    new_by = {masks.rename(rel): rel for rel in new}
    for rel in sorted(set(old_by) | set(new_by)):
        if masks.ignores(rel):
            continue
        a = old.get(old_by[rel]) if rel in old_by else None
        b = new.get(new_by[rel]) if rel in new_by else None
        if a is None and b is None:
            continue
        sa = tuple(a["state"]) if a and a["state"] else None
        sb = tuple(b["state"]) if b and b["state"] else None
        if a is None:
            lines.append("%s: left as it was, now %s" % (rel, _change_word(sb, b.get("before"))))
            continue
        if b is None:
            lines.append("%s: %s, now left as it was" % (rel, _change_word(sa, a.get("before"))))
            continue
        copies = [s[2] for s in (sa, sb) if s and s[0] == "file" and s[2].startswith("a copy of")]
        if sa is None or sb is None or sa[0] != sb[0] or sa[1] != sb[1] or (sa[0] == "link" and sa[2] != sb[2]) or (
                copies and sa[2] != sb[2]):
            if describe_state(sa) != describe_state(sb):
                lines.append("%s: %s, now %s" % (rel, describe_state(sa), describe_state(sb)))
        if sa and sb and sa[0] == "file" and sb[0] == "file" and not copies:
            lines += compare_files(rel, read_old(old_by[rel]), read_new(new_by[rel]))
    return lines


def _change_word(state, before=None):
    """How a path changed from what it was before the program started."""
    if state is None:
        return "removed"
    if before is None:
        return "made (%s)" % describe_state(state)
    before = tuple(before)
    if before[0] != state[0] or (state[0] == "link" and before[2] != state[2]):
        return "%s became %s" % (describe_state(before), describe_state(state))
    if before[1] != state[1]:
        return "changed, its mode %04o became %04o" % (before[1], state[1])
    return "written (%s)" % describe_state(state)
