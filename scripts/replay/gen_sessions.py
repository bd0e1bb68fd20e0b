"""The sessions that come from tables: one for every project of the corpus
(corpus.json, written by replay_projects) and for every example of the program.
Each is written as a session file, as a person would write it by hand."""

import json
import os
import shlex

# What a person does with an element, over two runs: in the edit appearance its
# dialog left with OK; running, the mouse (click, double click, drag, wheel) and the
# keys typed most (digits, comma, letters, Return, Tab, F2 and F3 with their file
# dialogs cancelled, a held key), Escape to stop and what the stop leaves shown; the
# second run shows what the first left, F9
# is pressed while running. A window an element's own hot key opens on a typed key is
# closed again (dismiss). The key is held half a repeat between two repeats (the X
# servers repeat after 500 ms every 30 ms), so that both builds count the same repeats.
ELEMENT_STEPS = """\
open corpus:{project}
shot panel
doubleclick {name}
dialog-ok 3
save
collect after-dialog
run
shot panel
click {name}
shot panel
doubleclick {name}
dismiss
drag {name} 0 -40
shot panel
wheel {name} up 3
shot panel
click {name}
type 12,5
dismiss
shot panel
key Return
shot panel
type abc
dismiss
key Tab
shot panel
key F2
dialog-cancel
key F3
dialog-cancel
hold a 815
dismiss
shot panel
stop
shot panel
collect first-run
run
shot panel
key F9
shot panel
stop
collect second-run
quit
"""

# A component's or driver's dialog opened from the sheet, left with OK as it
# came, and again with Cancel, the project saved after each.
DIALOG_STEPS = """\
open corpus:{project}
doubleclick sheet:{name}
dialog-ok
dismiss ok
save
collect ok
doubleclick sheet:{name}
dialog-cancel
dismiss
save
collect cancel
quit
"""

LARGE_STEPS = """\
open corpus:{project}
shot main
shot panel
run
wait 2
stop
save
collect
compile
collect compiled
quit
"""

EXAMPLE_STEPS = """\
open program:{folder}/Counter.prj
shot main
shot panel
run
wait 2
stop
save
collect
compile
collect compiled
start-compiled
shot panel
quit
"""

EXAMPLE_FOLDERS = ("Beispiele", "Examples", "Exemples")


def sessions(corpus):
    """{name: text} for the corpus entries and the examples."""
    out = {}
    for entry in corpus:
        kind = entry["kind"]
        stem = os.path.splitext(os.path.basename(entry["project"]))[0]
        entry = dict(entry)
        # Names and paths as words of a session line.
        for key in ("name", "project"):
            if key in entry:
                entry[key] = shlex.quote(entry[key])
        if kind == "element":
            out["element/" + stem] = ELEMENT_STEPS.format(**entry)
        elif kind in ("dialog", "driver"):
            out[kind + "/" + stem] = DIALOG_STEPS.format(**entry)
        elif kind == "large":
            out["large/" + stem] = LARGE_STEPS.format(**entry)
    for folder in EXAMPLE_FOLDERS:
        out["example/" + folder + "-Counter"] = EXAMPLE_STEPS.format(folder=folder)
    return out


def write(corpus_json, folder):
    """Writes the sessions into the folder; {name: path}."""
    with open(corpus_json, encoding="utf-8") as f:
        corpus = json.load(f)
    paths = {}
    for name, text in sessions(corpus).items():
        path = os.path.join(folder, name + ".session")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        paths[name] = path
    return paths
