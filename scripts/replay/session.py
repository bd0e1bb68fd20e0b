"""Sessions: what a person does with the program, one step a line.

A line is a verb and its words, split as a shell splits them ("Titel mit Blanks"
in quotes); "#" starts a comment. The verbs and their words are in VERBS below;
the README of this folder describes them."""

import shlex

# verb: (least words, most words or None for any, what the words are)
VERBS = {
    # before the program starts: the session's work folder
    "copy": (2, 2, "SOURCE WORKFILE"),
    "link": (2, 2, "LINK TARGET"),
    "chmod": (2, 2, "MODE WORKFILE"),
    "mkdir": (1, 1, "WORKFOLDER"),
    "speed-setting": (1, 1, "fast|slow"),
    # the program
    "open": (1, 2, "PROJECT [/RUN]"),
    "start": (0, 0, ""),
    "run": (0, 0, ""),
    "stop": (0, 0, ""),
    "close": (0, 0, ""),
    "quit": (0, 0, ""),
    "save": (0, 0, ""),
    "menu": (1, 1, "TITLE/ITEM"),
    "compile": (0, 0, ""),
    "start-compiled": (0, 0, ""),
    # the mouse
    "speed": (2, 2, "PIXELS MILLISECONDS"),
    "move": (1, 3, "NAME [X Y]"),
    "click": (1, 3, "NAME [X Y]"),
    "doubleclick": (1, 3, "NAME [X Y]"),
    "rightclick": (1, 3, "NAME [X Y]"),
    "drag": (3, 3, "NAME DX DY"),
    "wheel": (3, 3, "NAME up|down NOTCHES"),
    "open-macro": (1, 1, "NAME"),
    "close-macro": (0, 0, ""),
    # the keyboard
    "focus": (1, 1, "main|panel|dialog"),
    "type": (1, 1, "TEXT"),
    "key": (1, None, "KEY..."),
    "hold": (2, 2, "KEY MILLISECONDS"),
    # windows
    "wait": (1, 1, "SECONDS"),
    "wait-window": (1, 2, "TITLE [SECONDS]"),
    "dialog-ok": (0, 1, "[SECONDS]"),
    "dialog-cancel": (0, 1, "[SECONDS]"),
    "dismiss": (0, 1, "[ok|cancel]"),
    "file-dialog": (1, 1, "WORKFILE"),
    # what is compared
    "shot": (1, None, "main|panel|dialog [mask NAME...]"),
    "value": (1, 1, "NAME"),
    "collect": (0, 1, "[LABEL]"),
}

# Steps that prepare the work folder: only before the program starts.
SETUP = {"copy", "link", "chmod", "mkdir", "speed-setting"}


class SessionError(Exception):
    pass


class Step:
    def __init__(self, line, verb, words, text):
        self.line, self.verb, self.words, self.text = line, verb, words, text

    def __repr__(self):
        return "Step(%d, %r, %r)" % (self.line, self.verb, self.words)


def parse(text, name="session"):
    """The steps of a session's text; SessionError names the line of the first fault."""
    steps = []
    started = False
    for number, raw in enumerate(text.splitlines(), 1):
        try:
            words = shlex.split(raw, comments=True)
        except ValueError as e:
            raise SessionError("%s:%d: %s" % (name, number, e))
        if not words:
            continue
        verb, args = words[0], words[1:]
        if verb not in VERBS:
            raise SessionError("%s:%d: unknown step %r" % (name, number, verb))
        least, most, usage = VERBS[verb]
        if len(args) < least or (most is not None and len(args) > most):
            raise SessionError("%s:%d: %s takes %s" % (name, number, verb, usage or "nothing"))
        if verb in SETUP and started:
            raise SessionError("%s:%d: %s comes before the program starts" % (name, number, verb))
        if verb in ("open", "start"):
            if started:
                raise SessionError("%s:%d: the program is started once" % (name, number))
            started = True
        elif verb not in SETUP and not started:
            raise SessionError("%s:%d: %s before the program starts (open or start)" % (name, number, verb))
        _check_words(verb, args, name, number)
        steps.append(Step(number, verb, args, raw.strip()))
    if not started:
        raise SessionError("%s: the session never starts the program (open or start)" % name)
    return steps


def _number(word, name, number, what):
    try:
        return float(word)
    except ValueError:
        raise SessionError("%s:%d: %s is no number: %r" % (name, number, what, word))


def _check_words(verb, args, name, number):
    if verb in ("speed", "hold", "wait"):
        for w in args[-2 if verb == "speed" else -1:]:
            if _number(w, name, number, "a time or size") <= 0:
                raise SessionError("%s:%d: %s needs a positive number" % (name, number, verb))
    if verb == "drag":
        _number(args[1], name, number, "DX")
        _number(args[2], name, number, "DY")
    if verb in ("move", "click", "doubleclick", "rightclick") and len(args) == 2:
        raise SessionError("%s:%d: a point is X and Y" % (name, number))
    if verb in ("move", "click", "doubleclick", "rightclick") and len(args) == 3:
        for w, what in ((args[1], "X"), (args[2], "Y")):
            _place(w, name, number, what)
    if verb == "wheel":
        if args[1] not in ("up", "down"):
            raise SessionError("%s:%d: the wheel turns up or down" % (name, number))
        if not args[2].isdigit() or int(args[2]) < 1:
            raise SessionError("%s:%d: notches are a count" % (name, number))
    if verb == "focus" and args[0] not in ("main", "panel", "dialog"):
        raise SessionError("%s:%d: focus main, panel or dialog" % (name, number))
    if verb == "shot":
        if args[0] not in ("main", "panel", "dialog"):
            raise SessionError("%s:%d: shot main, panel or dialog" % (name, number))
        if len(args) > 1 and (args[1] != "mask" or len(args) < 3):
            raise SessionError("%s:%d: shot WINDOW mask NAME..." % (name, number))
    if verb == "speed-setting" and args[0] not in ("fast", "slow"):
        raise SessionError("%s:%d: speed-setting fast or slow" % (name, number))
    if verb == "open" and len(args) == 2 and args[1].upper() != "/RUN":
        raise SessionError("%s:%d: open PROJECT [/RUN]" % (name, number))
    if verb == "chmod":
        try:
            int(args[0], 8)
        except ValueError:
            raise SessionError("%s:%d: a mode is octal" % (name, number))
    if verb == "wait-window" and len(args) == 2:
        _number(args[1], name, number, "SECONDS")
    if verb == "dismiss" and args and args[0] not in ("ok", "cancel"):
        raise SessionError("%s:%d: dismiss ok or cancel" % (name, number))
    if verb in ("dialog-ok", "dialog-cancel") and args:
        _number(args[0], name, number, "SECONDS")


def _place(word, name, number, what):
    """A place in a rectangle: N, end-N, end+N or N%."""
    body = word[3:] if word.startswith("end") else word[:-1] if word.endswith("%") else word
    if word.startswith("end") and body == "":
        return
    _number(body, name, number, what)


def key_combos(word):
    """The keys of one combination "ctrl+shift+a": modifiers first, then the key."""
    parts = word.split("+") if word != "+" else ["+"]
    if any(p == "" for p in parts):
        raise SessionError("no key in %r" % word)
    return parts
