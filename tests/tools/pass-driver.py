#!/usr/bin/env python3
"""pass-driver.py PID RECORDING STEPS: plays a list of input steps into a
running game in step with its passes instead of the clock.

The game, started with --record, writes one line per pass ("p <pass> ...")
into RECORDING (its .part file) and flushes it before the pass's 50 ms sleep.
Each step "N xdotool-arguments..." of the STEPS file is done while the game
stands stopped right after pass N: the driver waits for the line of pass N,
stops the game (SIGSTOP), makes sure pass N + 1 has not been written, runs
xdotool and lets the game go on (SIGCONT). Whatever the step does is then
waiting in the game's X connection when pass N + 1 reads its input, on any
machine and at any speed. A "N wait" step only waits for pass N, and a
"N shot FILE" step takes a screenshot of the window GAME_WINDOW names while
the game stands stopped, so the picture belongs to that pass and no other; a
"N run PROGRAM ARGS..." step runs that program instead of xdotool.

Status 0 when every step was done; 3, with a line on stderr, when the game
ended or ran past a step before the driver could stop it."""
import os
import signal
import subprocess
import sys
import time


def last_pass(path, state):
    """Number of the last complete pass line of the recording so far."""
    try:
        with open(path, "rb") as f:
            f.seek(state["offset"])
            data = f.read()
    except FileNotFoundError:
        return state["last"]
    end = data.rfind(b"\n")
    if end < 0:
        return state["last"]
    state["offset"] += end + 1
    for line in data[: end + 1].splitlines():
        if line.startswith(b"p "):
            state["last"] = int(line.split()[1])
    return state["last"]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie has ended too.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    pid, path, steps_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    steps = []
    with open(steps_file) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                steps.append((int(line[0]), line[1:]))
    for before, after in zip(steps, steps[1:]):
        if after[0] <= before[0]:
            sys.stderr.write("pass-driver: the step at pass %d comes after the one at pass %d\n" % (after[0], before[0]))
            return 2
    state = {"offset": 0, "last": 0}
    for number, action in steps:
        deadline = time.monotonic() + 120
        while last_pass(path, state) < number:
            if not alive(pid):
                sys.stderr.write("pass-driver: the game ended at pass %d, before pass %d\n" % (state["last"], number))
                return 3
            if time.monotonic() > deadline:
                sys.stderr.write("pass-driver: no pass %d within 120 s (last %d)\n" % (number, state["last"]))
                return 3
            time.sleep(0.001)
        if action == ["wait"]:
            continue
        os.kill(pid, signal.SIGSTOP)
        try:
            seen = last_pass(path, state)
            if seen != number:
                sys.stderr.write("pass-driver: the game had written pass %d before it stopped for the step at pass %d\n"
                                 % (seen, number))
                return 3
            if action[0] == "shot":
                subprocess.run(["import", "-window", os.environ["GAME_WINDOW"], action[1]], check=True)
            elif action[0] == "run":
                subprocess.run(action[1:], check=True)
            else:
                subprocess.run(["xdotool"] + action, check=True)
        finally:
            os.kill(pid, signal.SIGCONT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
