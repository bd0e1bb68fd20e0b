#!/usr/bin/env python3
"""The replay comparison's own parts on small fixtures, without a program or an X
server: sessions read, files compared, changed regions of pictures found, what
differs by nature masked, and every generated session valid."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import artefacts  # noqa: E402
import gen_sessions  # noqa: E402
import imaging  # noqa: E402
import player  # noqa: E402
import replay  # noqa: E402
import session  # noqa: E402
from xdisplay import Image, keysym_name  # noqa: E402


def picture(width, height, colour=(255, 255, 255)):
    return Image(width, height, bytes(colour) * (width * height))


def paint(image, x0, y0, x1, y1, colour=(0, 0, 0)):
    rgb = bytearray(image.rgb)
    for y in range(y0, y1):
        for x in range(x0, x1):
            rgb[3 * (y * image.width + x):3 * (y * image.width + x) + 3] = bytes(colour)
    return Image(image.width, image.height, bytes(rgb))


class Sessions(unittest.TestCase):
    def test_steps_are_read_with_their_lines_and_words(self):
        steps = session.parse("# a session\ncopy corpus:cases/Input.prj real/P.prj\n\nopen P.prj /RUN\n"
                              "type '12,5'\nkey ctrl+c Return\nwait-window \"Speichern unter\" 5\n"
                              "click NE1 end-3 50%\nshot panel mask Ti1 NE1  # masked\n")
        self.assertEqual([(s.line, s.verb, s.words) for s in steps], [
            (2, "copy", ["corpus:cases/Input.prj", "real/P.prj"]),
            (4, "open", ["P.prj", "/RUN"]),
            (5, "type", ["12,5"]),
            (6, "key", ["ctrl+c", "Return"]),
            (7, "wait-window", ["Speichern unter", "5"]),
            (8, "click", ["NE1", "end-3", "50%"]),
            (9, "shot", ["panel", "mask", "Ti1", "NE1"]),
        ])

    def test_faults_name_their_line(self):
        cases = [
            ("open a.prj\nfly away\n", "session:2: unknown step 'fly'"),
            ("click NE1\n", "session:1: click before the program starts (open or start)"),
            ("open a.prj\ncopy a b\n", "session:2: copy comes before the program starts"),
            ("open a.prj\nstart\n", "session:2: the program is started once"),
            ("open a.prj\nwheel NE1 sideways 3\n", "session:2: the wheel turns up or down"),
            ("open a.prj\nwheel NE1 up -1\n", "session:2: notches are a count"),
            ("open a.prj\nhold a 0\n", "session:2: hold needs a positive number"),
            ("open a.prj\nclick NE1 5\n", "session:2: a point is X and Y"),
            ("open a.prj\nclick NE1 x 5\n", "session:2: X is no number: 'x'"),
            ("open a.prj\nshot sheet\n", "session:2: shot main, panel or dialog"),
            ("open a.prj\ntype 'open\n", "session:2: No closing quotation"),
            ("mkdir real\n", "session: the session never starts the program (open or start)"),
            ("open a.prj /NOW\n", "session:1: open PROJECT [/RUN]"),
            ("chmod 9 a\nopen a.prj\n", "session:1: a mode is octal"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(session.SessionError) as e:
                    session.parse(text)
                self.assertEqual(str(e.exception), message)

    def test_every_hand_written_and_generated_session_reads(self):
        corpus = [
            {"project": "elements/TBTNumEingabe-hk.prj", "kind": "element", "class": "TBTNumEingabe",
             "name": "NE1", "hotkeys": True, "remember": True},
            {"project": "elements/TBTSchalter$.prj", "kind": "element", "class": "TBTSchalter", "name": "$S1",
             "hotkeys": False, "remember": False},
            {"project": "dialogs/TBTAnd.prj", "kind": "dialog", "class": "TBTAnd", "name": "AND1"},
            {"project": "drivers/TK8055.prj", "kind": "driver", "class": "TK8055", "name": "K8055_1"},
            {"project": "drivers/TRoboInterface.prj", "kind": "driver", "class": "TRoboInterface",
             "name": "Robo Interface1"},
            {"project": "large/Large.prj", "kind": "large"},
        ]
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "corpus.json"), "w") as f:
                json.dump(corpus, f)
            paths = replay.all_sessions(d, os.path.join(d, "generated"))
            for name in ("element/TBTNumEingabe-hk", "dialog/TBTAnd", "driver/TK8055", "large/Large",
                         "example/Beispiele-Counter", "cases/hotkeys-under-typed-number"):
                self.assertIn(name, paths)
            for name, path in paths.items():
                with self.subTest(session=name), open(path, encoding="utf-8") as f:
                    session.parse(f.read(), name)
            with open(paths["driver/TRoboInterface"], encoding="utf-8") as f:
                self.assertIn(["sheet:Robo Interface1"], [s.words for s in session.parse(f.read())])

    def test_sessions_are_chosen_by_glob_or_part_of_the_name(self):
        names = ["element/TBTSlider", "element/TBTSlider-hk", "driver/TK8055", "driver/TK8061", "dialog/TBTAnd"]
        self.assertEqual(replay.chosen(names, ["TK80*"]), [])
        self.assertEqual(replay.chosen(names, ["driver/TK80*"]), ["driver/TK8055", "driver/TK8061"])
        self.assertEqual(replay.chosen(names, ["Slider"]), ["element/TBTSlider", "element/TBTSlider-hk"])
        self.assertEqual(replay.chosen(names, []), names)

    def test_key_names_and_places(self):
        self.assertEqual(keysym_name(","), "comma")
        self.assertEqual(keysym_name("return"), "Return")
        self.assertEqual(keysym_name("f9"), "F9")
        self.assertEqual(keysym_name("a"), "a")
        self.assertEqual(session.key_combos("ctrl+shift+a"), ["ctrl", "shift", "a"])
        self.assertEqual(session.key_combos("+"), ["+"])
        self.assertEqual([player.offset(w, 40) for w in ("5", "end-3", "end+40", "50%", "end")],
                         [5, 37, 80, 20, 40])


class Plays(unittest.TestCase):
    def play(self, folder, steps):
        os.makedirs(folder)
        with open(os.path.join(folder, "result.json"), "w") as f:
            json.dump({"steps": steps, "shots": [], "values": [], "dialogs": [], "collects": []}, f)
        return folder

    def test_a_dialog_counts_with_the_step_that_brought_it_up(self):
        steps = lambda came_at, went: [
            {"line": 1, "text": "open a.prj", "status": "ok"},
            {"line": 2, "text": "key F3", "status": "ok", "windows": {"came": ["Öffnen"]} if came_at == 1 else {}},
            {"line": 3, "text": "dialog-cancel", "status": "ok",
             "windows": dict({"came": ["Öffnen"]} if came_at == 2 else {}, **({"went": ["Öffnen"]} if went else {}))},
            {"line": 4, "text": "key F2", "status": "ok"}]
        with tempfile.TemporaryDirectory() as d:
            a = self.play(os.path.join(d, "a"), steps(1, True))
            b = self.play(os.path.join(d, "b"), steps(2, True))
            c = self.play(os.path.join(d, "c"), steps(2, False))
            self.assertEqual(replay.diff(a, b, artefacts.Masks()), [])
            self.assertEqual(replay.diff(a, c, artefacts.Masks()),
                             [("step 2 (line 2: key F3)", "windows that went: ['Öffnen'], now none")])


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, rel, data, mode=0o644):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)

    def test_changes_are_contents_modes_links_and_removals(self):
        self.write("same.ini", b"a=1\n")
        self.write("rewritten.ini", b"a=1\n")
        self.write("changed.ini", b"a=1\n")
        self.write("real/P.prj", b"\x01\x02", 0o600)
        os.symlink(os.path.join(self.root, "real/P.prj"), os.path.join(self.root, "P.prj"))
        self.write("gone.set", b"x")
        before = artefacts.snapshot(self.root)
        self.write("rewritten.ini", b"a=1\n")  # the same bytes again: no change
        self.write("changed.ini", b"a=2\n")
        os.remove(os.path.join(self.root, "P.prj"))
        self.write("P.prj", b"\x01\x03")
        os.chmod(os.path.join(self.root, "real/P.prj"), 0o644)
        os.remove(os.path.join(self.root, "gone.set"))
        self.write("new.set", b"v")
        found = artefacts.changes(before, artefacts.snapshot(self.root))
        self.assertEqual(sorted(found), ["P.prj", "changed.ini", "gone.set", "new.set", "real/P.prj"])
        self.assertIsNone(found["gone.set"])
        self.assertEqual(before["P.prj"][0], "link")
        self.assertEqual(found["P.prj"][:2], ("file", 0o644))
        self.assertEqual(found["real/P.prj"][1], 0o644)

    def test_collects_compare_by_state_and_bytes(self):
        link = ("link", 0o777, "/w/real/P.prj")
        old = {"work/P.prj": {"state": ["file", 0o644, "1"], "before": list(link), "stored": "P"},
               "work/A_Default.set": {"state": ["file", 0o644, "2"], "before": None, "stored": "A"},
               "work/real/Q.prj": {"state": ["file", 0o600, "3"], "before": ["file", 0o600, "0"], "stored": "Q"}}
        new = {"work/A_Default.set": {"state": ["file", 0o644, "4"], "before": None, "stored": "A"},
               "work/real/Q.prj": {"state": ["file", 0o644, "3"], "before": ["file", 0o600, "0"], "stored": "Q"},
               "work/real/P.prj": {"state": ["file", 0o600, "5"], "before": ["file", 0o600, "6"], "stored": "R"}}
        contents = {"A": (b"[NE1]\nValue=\n", b"[NE1]\nValue=80\n"), "Q": (b"\x00\x01\x02", b"\x00\x01\x02"),
                    "P": (b"x", b""), "R": (b"", b"y")}
        lines = artefacts.compare_collects(
            old, new, artefacts.Masks(), lambda rel: contents[old[rel]["stored"]][0],
            lambda rel: contents[new[rel]["stored"]][1])
        self.assertEqual(lines, [
            "--- old/work/A_Default.set", "+++ new/work/A_Default.set", "@@ -1,2 +1,2 @@",
            " [NE1]", "-Value=", "+Value=80",
            "work/P.prj: a link to /w/real/P.prj became a file, mode 0644, now left as it was",
            "work/real/P.prj: left as it was, now written (a file, mode 0600)",
            "work/real/Q.prj: a file, mode 0600, now a file, mode 0644",
        ])

    def test_files_are_collected_once_a_save_midway_has_ended(self):
        # The save's temporary file stays through several equal looks (a slow sync), then
        # the rename brings the project.
        self.write("work/P.prj", b"old")
        self.write("work/.P.prj.tmp4242-1-77", b"new")
        p = player.Player.__new__(player.Player)
        p.areas = [("work", os.path.join(self.root, "work"))]
        looks = []
        real = artefacts.snapshot

        def snapshot(path):
            looks.append(path)
            if len(looks) == 4:
                os.replace(os.path.join(path, ".P.prj.tmp4242-1-77"), os.path.join(path, "P.prj"))
            return real(path)
        try:
            artefacts.snapshot = snapshot
            got = p.settled_snapshots()["work"]
        finally:
            artefacts.snapshot = real
        self.assertEqual(sorted(got), ["P.prj"])
        with open(os.path.join(self.root, "work", "P.prj"), "rb") as f:
            self.assertEqual(f.read(), b"new")

    def test_a_copy_of_the_programs_own_file_is_compared_by_what_it_copies(self):
        copy = lambda rel: {"state": ["file", 0o755, "a copy of the program's " + rel], "before": None, "stored": ""}
        same = artefacts.compare_collects({"work/c/counter": copy("korvix40")}, {"work/c/counter": copy("korvix40")},
                                          artefacts.Masks(), lambda r: b"", lambda r: b"")
        self.assertEqual(same, [])
        other = artefacts.compare_collects({"work/c/counter": copy("korvix40")},
                                           {"work/c/counter": {"state": ["file", 0o755, "9"], "stored": "x"}},
                                           artefacts.Masks(), lambda r: b"", lambda r: b"\x7fELF")
        self.assertEqual(other, ["work/c/counter: a copy of the program's korvix40, mode 0755, now a file, mode 0755"])

    def test_binary_files_name_the_first_offset_that_differs(self):
        self.assertEqual(artefacts.compare_files("work/P.prj", b"\x00abc\x01", b"\x00abd\x01\x02"),
                         ["work/P.prj: 5 and 6 bytes, differ at offset 3"])
        self.assertEqual(artefacts.compare_files("work/P.prj", b"\x00ab", b"\x00abc"),
                         ["work/P.prj: 3 and 4 bytes, differ at offset 3"])
        self.assertEqual(artefacts.compare_files("work/P.prj", b"\x00ab", b"\x00ab"), [])


class Masks(unittest.TestCase):
    RULES = ("# comment\nignore program/Backup.prj\nignore */*.log\n"
             "mask program/Settings/TAVKOR.INI ^(X|Y)=.*$\n")

    def test_rules_ignore_paths_and_mask_text(self):
        m = artefacts.Masks(self.RULES)
        self.assertTrue(m.ignores("program/Backup.prj"))
        self.assertTrue(m.ignores("work/run.log"))
        self.assertFalse(m.ignores("work/Backup.prj"))
        roots = [("<PROGRAM>", "/t/r/prog"), ("<ROOT>", "/t/r")]
        text = b"[HAUPTFENSTER]\nX=1\nY=20\nW=1280\n[History]\nD1=/t/r/prog/Backup.prj\nD2=/t/r/work/A.prj\n"
        self.assertEqual(m.apply("program/Settings/TAVKOR.INI", text, roots).decode(),
                         "[HAUPTFENSTER]\n<masked>\n<masked>\nW=1280\n[History]\n"
                         "D1=<PROGRAM>/Backup.prj\nD2=<ROOT>/work/A.prj\n")
        # Binary files get the folders named, but no text rule.
        self.assertEqual(m.apply("program/Settings/TAVKOR.INI", b"\x00/t/r/prog X=1", roots), b"\x00<PROGRAM> X=1")

    def test_picture_rules_give_boxes_by_element_class_and_dialog_title(self):
        m = artefacts.Masks("picture TSchalt* 0 0 end 50%\nnoise TPLampe 24\n"
                            "dialog Tagesschaltuhr 216 170 end 225\ndialog \"Speichern unter\" unpictured\n")
        self.assertEqual(m.boxes("TSchaltUhr", [24, 49, 128, 48]), [(24, 49, 152, 73)])
        self.assertEqual(m.boxes("TPLampe", [0, 0, 8, 8]), [])
        self.assertEqual((m.noise_of("TPLampe"), m.noise_of("TLed")), (24, 0))
        self.assertEqual(m.dialog_boxes("Tagesschaltuhr", 469, 302), [(216, 170, 469, 225)])
        self.assertIsNone(m.dialog_boxes("Speichern unter", 600, 400))
        self.assertEqual(m.dialog_boxes("Wecker", 300, 300), [])

    def test_a_time_in_a_file_name_is_masked(self):
        m = artefacts.Masks("name \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d_\\d\\d_\\d\\d\n")
        old = {"program/Data/Plot 17.12.2026 04_06_18.JPG": {"state": ["file", 0o644, "1"], "stored": "a"}}
        new = {"program/Data/Plot 17.12.2026 04_07_22.JPG": {"state": ["file", 0o644, "1"], "stored": "b"}}
        self.assertEqual(artefacts.compare_collects(old, new, m, lambda r: b"x", lambda r: b"x"), [])
        self.assertEqual(artefacts.compare_collects(old, new, m, lambda r: b"x\0", lambda r: b"y\0"),
                         ["program/Data/Plot <masked>.JPG: 2 and 2 bytes, differ at offset 0"])

    def test_the_shipped_masks_read(self):
        replay.load_masks()

    def test_a_bad_rule_names_its_line(self):
        with self.assertRaises(ValueError) as e:
            artefacts.Masks("ignore a\nhide b c\n")
        self.assertIn("masks:2", str(e.exception))


class Pictures(unittest.TestCase):
    def test_changed_regions_are_exact_boxes_apart(self):
        a = picture(120, 80)
        b = paint(paint(a, 10, 12, 30, 20), 90, 60, 95, 75, (255, 0, 0))
        self.assertEqual(imaging.compare(a, b), [(10, 12, 30, 20), (90, 60, 95, 75)])
        self.assertIsNone(imaging.compare(a, picture(120, 80)))

    def test_near_changes_make_one_region(self):
        a = picture(64, 64)
        b = paint(paint(a, 10, 10, 14, 14), 18, 18, 22, 22)
        self.assertEqual(imaging.compare(a, b), [(10, 10, 22, 22)])

    def test_a_caret_alone_is_not_a_difference_but_beside_a_change_it_counts(self):
        a = picture(100, 40)
        self.assertIsNone(imaging.compare(a, paint(a, 50, 10, 51, 28)))
        self.assertEqual(imaging.compare(a, paint(paint(a, 50, 10, 51, 28), 40, 10, 48, 28)), [(40, 10, 51, 28)])

    def test_a_new_size_is_said(self):
        self.assertEqual(imaging.compare(picture(10, 10), picture(12, 10)), ["size 10x10, now 12x10"])

    def test_regions_name_the_elements_they_fall_in(self):
        areas = [{"name": "NE1", "rect": [24, 49, 96, 21]}, {"name": "S1", "rect": [200, 40, 40, 40]}]
        self.assertEqual(replay.describe_regions([(25, 50, 102, 69), (0, 0, 5, 5)], areas),
                         "(25,50)-(102,69) in NE1; (0,0)-(5,5)")

    def test_pictures_survive_a_file(self):
        image = paint(picture(33, 7, (1, 2, 3)), 3, 1, 9, 5, (200, 100, 50))
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "p.png")
            imaging.write_png(path, image)
            self.assertEqual(imaging.read_png(path), image)

    def test_noise_within_the_tolerance_is_forgiven_and_beyond_it_counts(self):
        a = picture(10, 10, (100, 100, 100))
        b = paint(paint(a, 1, 1, 3, 3, (102, 98, 100)), 5, 6, 9, 8, (110, 100, 100))
        self.assertEqual(imaging.compare(a, imaging.forgive(a, b, (0, 0, 10, 10), 2)), [(5, 6, 9, 8)])

    def test_masked_boxes_are_painted_over(self):
        a = picture(20, 20)
        b = paint(a, 2, 2, 6, 6)
        self.assertIsNone(imaging.compare(imaging.mask(a, [(0, 0, 8, 8)]), imaging.mask(b, [(0, 0, 8, 8)])))


if __name__ == "__main__":
    unittest.main(verbosity=1)
