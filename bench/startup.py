#!/usr/bin/env python3
"""Start-up benchmark: the app against a bare WebKitGTK window (the floor), in the same run.

For each start: the time from exec to the finished load of the studio page ("/pemblo-velmora/index.html"), and the
peak resident (RSS) and proportional (PSS) memory, each summed over the process and all its descendants (the web
engine's processes), sampled until 1.5 s after that load: RSS every 20 ms, PSS every 100 ms.
The app is the real program in its window-test harness, which stamps its loads with the monotonic clock. It opens
the start page, which forwards to the studio page. The floor is bench/startup_floor: one web view that serves the
same front-end folder from memory, uncompressed, through a custom scheme and opens the studio page directly.
App and floor take turns (and swap who goes first each run), so drift on the machine hits both alike.
Every start gets a fresh profile (XDG_DATA_HOME, XDG_CONFIG_HOME), so each page starts from the same state; the
cache folder (XDG_CACHE_HOME) is one for the whole run, shared as on a user's machine and filled by a warm-up start
of each: without it every start would compile the graphics driver's shaders anew (hundreds of ms), which a user
waits for only on the very first start.

    xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/startup.py [build dir] [runs]   (default build/test, 9 runs)
The build dir needs the targets pemblo-velmora-harness and startup_floor.
"""
import json
import os
import selectors
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STUDIO = "/pemblo-velmora/index.html"
SAMPLE = 0.02
PSS_EVERY = 5  # samples
PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
SETTLE = 1.5
TIMEOUT = 60


def process_tree(pid):
    """pid and all its descendants, read from the kernel's per-thread child lists (cheaper than all of /proc)."""
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        try:
            threads = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue  # gone meanwhile
        for thread in threads:
            try:
                with open(f"/proc/{p}/task/{thread}/children") as f:
                    todo.extend(int(child) for child in f.read().split())
            except OSError:
                pass
    return tree


def rss_kib(statm):
    return int(statm.split()[1]) * PAGE_KIB


def pss_kib(smaps_rollup):
    return sum(int(line.split()[1]) for line in smaps_rollup.splitlines() if line.startswith("Pss:"))


def tree_kib(tree, name, parse):
    """parse(/proc/<pid>/<name>) summed over the tree; a process gone meanwhile counts nothing."""
    total = 0
    for p in tree:
        try:
            with open(f"/proc/{p}/{name}") as f:
                total += parse(f.read())
        except OSError:
            pass
    return total


def measure(runner, cache):
    """One start: (seconds from exec to the studio's load, peak RSS KiB, peak PSS KiB)."""
    start, studio_loaded_at = runner
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        env = dict(os.environ, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=cache)
        began = time.monotonic()
        proc, output = start(env)
        selector = selectors.DefaultSelector()
        selector.register(output, selectors.EVENT_READ)
        received, loaded_at, peak_rss, peak_pss, samples = b"", None, 0, 0, 0
        try:
            while loaded_at is None or time.monotonic() - loaded_at < SETTLE:
                tree = process_tree(proc.pid)
                peak_rss = max(peak_rss, tree_kib(tree, "statm", rss_kib))
                if samples % PSS_EVERY == 0:  # smaps_rollup costs the kernel a walk over every mapping (tens of ms)
                    peak_pss = max(peak_pss, tree_kib(tree, "smaps_rollup", pss_kib))
                samples += 1
                if selector.select(SAMPLE):
                    chunk = os.read(output.fileno(), 65536)
                    if not chunk:
                        raise RuntimeError("the process closed its output before the studio page loaded")
                    received += chunk
                    if loaded_at is None:
                        loaded_at = studio_loaded_at(received)
                if time.monotonic() - began > TIMEOUT:
                    raise RuntimeError(f"no load of {STUDIO} within {TIMEOUT} s")
        finally:
            selector.close()
            os.killpg(proc.pid, signal.SIGKILL)  # the web engine's processes too
            proc.wait()
            output.close()
        return loaded_at - began, peak_rss, peak_pss


def app_runner(build):
    exe = os.path.join(build, "harness", "pemblo-velmora-harness")

    def start(env):
        ours, theirs = socket.socketpair()
        env = dict(env, PEMBLO_HARNESS_FD=str(theirs.fileno()))
        proc = subprocess.Popen([exe], pass_fds=[theirs.fileno()], env=env, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        theirs.close()
        return proc, ours

    def studio_loaded_at(received):
        # One JSON object per line; the load events carry the monotonic clock in µs.
        for line in received.split(b"\n")[:-1]:
            message = json.loads(line)
            if message.get("event") == "load" and message["uri"].endswith(STUDIO):
                return message["at"] / 1e6
        return None

    return start, studio_loaded_at


def floor_runner(build, folder):
    exe = os.path.join(build, "bench", "startup_floor")

    def start(env):
        proc = subprocess.Popen([exe, folder, STUDIO], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        return proc, proc.stdout

    def studio_loaded_at(received):
        for line in received.split(b"\n")[:-1]:
            word, at, uri = line.decode().split(" ", 2)
            if word == "loaded" and uri.endswith(STUDIO):
                return int(at) / 1e6
        return None

    return start, studio_loaded_at


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "test"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    # The folder the harness embeds: the shipped front end with its providers on loopback.
    folder = os.path.join(build, "tests", "window", "e2e-dist")
    runners = {"app": app_runner(build), "floor": floor_runner(build, folder)}
    results = {"app": [], "floor": []}
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as cache:
        for runner in runners.values():
            measure(runner, cache)  # warms the page cache, the engine's files and the shared caches
        for run in range(runs):
            for name in ("floor", "app") if run % 2 == 0 else ("app", "floor"):
                results[name].append(measure(runners[name], cache))

    columns = ("studio loaded", "peak RSS", "peak PSS")
    print(f"start-up bench: exec to the studio page's load-finished; memory over the process tree "
          f"({runs} runs, interleaved)")
    print(f"{'':26}" + "".join(f"{c:>15}" for c in columns))
    medians = {name: [statistics.median(r[i] for r in rows) for i in range(3)] for name, rows in results.items()}
    for name in ("app", "floor"):
        seconds, rss, pss = medians[name]
        print(f"{name + ' (median)':26}{seconds * 1000:12.0f} ms{rss / 1024:11.0f} MiB{pss / 1024:11.0f} MiB")
    ratio = [medians["app"][i] / medians["floor"][i] for i in range(3)]
    print(f"{'ratio of medians':26}" + "".join(f"{r:14.3f}x" for r in ratio))
    per_run = [statistics.median(a[i] / f[i] for a, f in zip(results["app"], results["floor"])) for i in range(3)]
    print(f"{'median of per-run ratios':26}" + "".join(f"{r:14.3f}x" for r in per_run))
    print("aim: <= 1.05x the floor in time and memory")


if __name__ == "__main__":
    main()
