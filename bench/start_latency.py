#!/usr/bin/env python3
"""Start-up times, as the user waits for them.

  bench/start_latency.py [--build build-rel] [--runs 5] [--maps DIR] [CASE ...]

CASE is "cli" (quom-cli check of the example, wall time of the whole
process), "empty" (the window without a file), "example", or a number N
(the window opening $QUOM_BENCH_MAPS/map_N.quom, written by gen_map). The
default is cli, empty, example and 10000.

A window case starts the program under its own Xvfb and takes the time from
the start of the process until it is idle: the moment after which the CPU
time of all its threads (/proc/PID/task/*/schedstat, nanoseconds, read every
2 ms) stays still for 300 ms. That covers loading, the open, the first paint
and whatever the window does right after it. The program is then closed.
Each case runs --runs times; the median wall time, the median CPU time of
the process until then (all threads; for quom-cli its user and system
time) and all runs' wall times are printed. On a shared machine the CPU
time is the steadier figure.
"""
import argparse
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

QUIET_S = 0.3
SAMPLE_S = 0.002


def cpu_ns(pid):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def until_idle(proc, start, limit_s=120):
    """Seconds from start to the last moment the process used the CPU, and
    the CPU seconds of its threads until then."""
    last_cpu = -1
    last_busy = start
    while True:
        now = time.perf_counter()
        if proc.poll() is not None:
            raise RuntimeError(f"the program ended (exit {proc.returncode})")
        c = cpu_ns(proc.pid)
        if c != last_cpu:
            last_cpu = c
            last_busy = now
        elif now - last_busy >= QUIET_S:
            return last_busy - start, last_cpu / 1e9
        if now - start > limit_s:
            raise RuntimeError("not idle within the limit")
        time.sleep(SAMPLE_S)


def window_case(app, args, display, scratch):
    env = dict(os.environ, DISPLAY=display, HOME=scratch, APPDATA=scratch, XDG_CONFIG_HOME=scratch)
    env.pop("QT_QPA_PLATFORM", None)
    start = time.perf_counter()
    proc = subprocess.Popen([app] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return until_idle(proc, start)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def cli_case(cli, example):
    start = time.perf_counter()
    before = os.times()
    subprocess.run([cli, "check", example], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = os.times()
    return wall, (after.children_user - before.children_user) + (after.children_system - before.children_system)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--maps", default=os.environ.get("QUOM_BENCH_MAPS", "/tmp/maps24"))
    parser.add_argument("cases", nargs="*", default=["cli", "empty", "example", "10000"])
    opts = parser.parse_args()
    app = os.path.realpath(os.path.join(opts.build, "quom-wertstrom-tool"))
    cli = os.path.realpath(os.path.join(opts.build, "quom-cli"))
    example = os.path.realpath("examples/Beispiel-Wertstrom.quom")

    xvfb = None
    display = None
    if any(c != "cli" for c in opts.cases):
        if not shutil.which("Xvfb"):
            sys.exit("start_latency: Xvfb is missing (apt-get install xvfb)")
        for d in range(150, 200):
            if not os.path.exists(f"/tmp/.X11-unix/X{d}") and not os.path.exists(f"/tmp/.X{d}-lock"):
                break
        display = f":{d}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1700x1100x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{d}"):
                break
            time.sleep(0.05)
        time.sleep(0.2)
    try:
        for case in opts.cases:
            times, cpus = [], []
            for _ in range(opts.runs):
                with tempfile.TemporaryDirectory() as scratch:
                    if case == "cli":
                        wall, cpu = cli_case(cli, example)
                        times.append(wall)
                        cpus.append(cpu)
                        continue
                    args = []
                    if case == "example":
                        args = [shutil.copy(example, scratch)]
                    elif case != "empty":
                        args = [shutil.copy(os.path.join(opts.maps, f"map_{case}.quom"), scratch)]
                    wall, cpu = window_case(app, args, display, scratch)
                    times.append(wall)
                    cpus.append(cpu)
            ms = [round(t * 1000, 1) for t in times]
            cpu_ms = statistics.median(cpus) * 1000
            label = "quom-cli check of the example" if case == "cli" else f"window to idle, {case}"
            print(f"{label}: median {statistics.median(ms):.1f} ms, CPU {cpu_ms:.1f} ms (runs: {', '.join(map(str, ms))})",
                  flush=True)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
