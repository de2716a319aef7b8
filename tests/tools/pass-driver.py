#!/usr/bin/env python3
"""pass-driver.py PID PIPE RECORDING STEPS: plays a list of input steps into a
running game in step with its passes instead of the clock.

The game runs in step mode (app/pace.cpp): started with QUARROW_STEP_FIFO
naming PIPE, after writing each pass into RECORDING (started with --record,
its .part file) it waits for one byte from PIPE before it goes on, and before
the next pass samples its input it makes a round trip to the X server. Its
first wait opens PIPE and holds until this driver opens the other end, so
the driver meets the game stopped after the last pass in RECORDING.

Each step "N xdotool-arguments..." of the STEPS file is done while the game
stands after pass N: the driver lets the game go one pass at a time (a byte,
then the pass's line in RECORDING) until pass N is written, runs xdotool and
only then lets pass N + 1 start. Whatever the step did is then waiting in the
game's X connection when pass N + 1 reads its input, on any machine and at
any load. A "N wait" step only waits for pass N; a "N shot FILE" step takes a
screenshot of the window GAME_WINDOW names while the game stands after pass
N (the window shows the frame of pass N - 1 then, whose swap came after the
sleep, or pass N's own in the strict frame order); a "N run PROGRAM ARGS..."
step runs that program instead of xdotool. After the last step the driver
closes PIPE and the game runs on at its own pace.

Status 0 when every step was done; 3, with a line on stderr, when the game
ended (or never opened PIPE) before a step, or ran past one."""
import errno
import fcntl
import os
import subprocess
import sys
import time

TIMEOUT = 120  # seconds for the game to reach its first wait, or to make one pass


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


class Ended(Exception):
    """The game cannot be driven any further; the message says why."""


def wait_until(pid, what, ready):
    """Polls ready() every millisecond while the game lives, for TIMEOUT seconds."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        value = ready()
        if value:
            return value
        if not alive(pid):
            raise Ended("the game ended before %s" % what())
        if time.monotonic() > deadline:
            raise Ended("waited %d s for %s" % (TIMEOUT, what()))
        time.sleep(0.001)


def open_pipe(pid, pipe):
    """The write end of PIPE, once the game has opened its end at its first wait."""
    def attempt():
        try:
            end = os.open(pipe, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno == errno.ENXIO:  # no reader yet
                return None
            raise Ended("cannot open the step pipe %s: %s" % (pipe, e.strerror))
        fcntl.fcntl(end, fcntl.F_SETFL, fcntl.fcntl(end, fcntl.F_GETFL) & ~os.O_NONBLOCK)
        return end
    return wait_until(pid, lambda: "the game's first wait in step mode (was it started with QUARROW_STEP_FIFO?)",
                      attempt)


def read_steps(path):
    steps = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                steps.append((int(line[0]), line[1:]))
    for before, after in zip(steps, steps[1:]):
        if after[0] <= before[0]:
            raise ValueError("the step at pass %d comes after the one at pass %d" % (after[0], before[0]))
    return steps


def drive(pid, pipe, recording, steps):
    end = open_pipe(pid, pipe)
    state = {"offset": 0, "last": 0}
    try:
        current = last_pass(recording, state)
        for number, action in steps:
            if number < current:
                raise Ended("the game stood after pass %d when the driver came, past the step at pass %d"
                            % (current, number))
            while current < number:
                try:
                    os.write(end, b"s")
                except BrokenPipeError:
                    raise Ended("the game ended at pass %d, before pass %d" % (current, number))
                wait_until(pid, lambda: "pass %d (last %d)" % (current + 1, state["last"]),
                           lambda: last_pass(recording, state) > current)
                if state["last"] != current + 1:
                    raise Ended("the game ran from pass %d to %d on one step" % (current, state["last"]))
                current += 1
            if action == ["wait"]:
                continue
            if action[0] == "shot":
                subprocess.run(["import", "-window", os.environ["GAME_WINDOW"], action[1]], check=True)
            elif action[0] == "run":
                subprocess.run(action[1:], check=True)
            else:
                subprocess.run(["xdotool"] + action, check=True)
    finally:
        os.close(end)


def main():
    pid, pipe, recording, steps_file = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    try:
        steps = read_steps(steps_file)
    except ValueError as e:
        sys.stderr.write("pass-driver: %s\n" % e)
        return 2
    try:
        drive(pid, pipe, recording, steps)
    except Ended as e:
        sys.stderr.write("pass-driver: %s\n" % e)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
