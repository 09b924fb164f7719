#!/usr/bin/env python3
"""Start-up benchmark: the app against a bare WebKitGTK window (the floor), in the same run.

For each start: time from exec to the first page's load-finished, and the peak resident memory summed
over the process and its web-engine child processes (sampled every 10 ms until 1.5 s after the load).
The app is the real program (its window-test harness, which reports its loads); the floor loads the
same start page from a file.

    xvfb-run -a python3 bench/startup.py [build dir] [runs]      (default build/app, 7 runs)
The build dir needs the targets pemblo-velmora-harness and startup_floor.
"""
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETTLE = 1.5


def tree_rss_kib(pid):
    """Resident memory of pid and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(start, wait_loaded):
    """Runs one start; returns (seconds to load-finished, peak KiB)."""
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        env = dict(os.environ, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
                   XDG_CACHE_HOME=f"{home}/cache")
        began = time.monotonic()
        proc, ready = start(env)
        peak, loaded_at = 0, None
        try:
            while True:
                if loaded_at is None and wait_loaded(ready):
                    loaded_at = time.monotonic()
                peak = max(peak, tree_rss_kib(proc.pid))
                if loaded_at is not None and time.monotonic() - loaded_at > SETTLE:
                    break
                if time.monotonic() - began > 60:
                    raise RuntimeError("no load within 60 s")
                time.sleep(0.01)
        finally:
            os.killpg(proc.pid, signal.SIGKILL)  # the web engine's helper processes too
            proc.wait()
        return loaded_at - began, peak


def app_runner(build):
    exe = os.path.join(build, "harness", "pemblo-velmora-harness")

    def start(env):
        ours, theirs = socket.socketpair()
        env = dict(env, PEMBLO_HARNESS_FD=str(theirs.fileno()))
        proc = subprocess.Popen([exe], pass_fds=[theirs.fileno()], env=env, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        theirs.close()
        ours.setblocking(False)
        return proc, {"socket": ours, "buffer": b""}

    def loaded(state):
        try:
            state["buffer"] += state["socket"].recv(65536)
        except BlockingIOError:
            pass
        return b'"event":"load"' in state["buffer"]

    return start, loaded


def floor_runner(build, page):
    exe = os.path.join(build, "bench", "startup_floor")

    def start(env):
        proc = subprocess.Popen([exe, page], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        os.set_blocking(proc.stdout.fileno(), False)
        return proc, {"proc": proc, "buffer": b""}

    def loaded(state):
        chunk = state["proc"].stdout.read()
        if chunk:
            state["buffer"] += chunk
        return b"loaded" in state["buffer"]

    return start, loaded


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "app"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    page = os.path.join(ROOT, "dist", "index.html")
    results = {"app": [], "floor": []}
    runners = {"app": app_runner(build), "floor": floor_runner(build, page)}
    measure(*runners["floor"])  # warm the page cache and the engine's files once
    for _ in range(runs):
        for name in ("floor", "app"):  # interleaved, so drift hits both alike
            results[name].append(measure(*runners[name]))
    median = {name: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r)) for name, r in results.items()}
    print(f"{'':8}{'load-finished':>16}{'peak memory':>16}   ({runs} runs, medians)")
    for name in ("app", "floor"):
        seconds, kib = median[name]
        print(f"{name:8}{seconds * 1000:13.0f} ms{kib / 1024:13.0f} MiB")
    print(f"{'ratio':8}{median['app'][0] / median['floor'][0]:15.2f}x{median['app'][1] / median['floor'][1]:15.2f}x"
          "   (aim: <= 1.15x time, <= 1.10x memory)")


if __name__ == "__main__":
    main()
