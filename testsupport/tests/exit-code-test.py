#!/usr/bin/env python3
"""A test program exits 77, CTest's skip code, when its tests passed apart from some
that skipped for a missing peer or tool; 0 when all passed or skipped for the machine
alone; 1 when any failed. Usage: exit-code-test.py FIXTURE_PROGRAM"""
import subprocess
import sys

program = sys.argv[1]
failures = []

# tests run, exit code, what stdout must name
cases = [
    ("Outcome.Passes", 0, None),
    ("Outcome.Passes:Outcome.SkipsForTheMachine", 0, None),
    ("Outcome.Passes:Outcome.SkipsForAMissingPeer", 77,
     "Outcome.SkipsForAMissingPeer: the fixture's peer is never installed"),
    ("Outcome.SkipsForTheMachine:Outcome.SkipsForAMissingPeer", 77, "Outcome.SkipsForAMissingPeer"),
    ("PeerInSetUp.*", 77, "PeerInSetUp.Second: the fixture's server did not start"),
    ("Outcome.Fails:Outcome.SkipsForAMissingPeer", 1, None),
    ("Outcome.Fails:Outcome.Passes", 1, None),
]

for tests, code, named in cases:
    # As CTest runs a test program: shuffled, three times over.
    run = subprocess.run([program, "--gtest_filter=" + tests, "--gtest_shuffle", "--gtest_repeat=3",
                          "--gtest_brief=1"], capture_output=True, text=True, timeout=120)
    if run.returncode != code or (named and named not in run.stdout):
        failures.append(f"{tests}: exit {run.returncode}, wanted {code}" + (f" naming {named!r}" if named else "")
                        + f"\n{run.stdout}{run.stderr}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
