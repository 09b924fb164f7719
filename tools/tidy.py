#!/usr/bin/env python3
"""Runs clang-tidy with the checks of .clang-tidy over the program's own translation units (src/), as the compile
database of a built tree compiles them, and fails on any finding.

    tools/tidy.py [build tree, default build/test] [-j jobs]

A unit is checked again only when something it is made of is newer than its last clean check: its source, the
headers it includes (as the compiler listed them when the tree was built), its object (remade when its flags
change) or .clang-tidy. So build the tree first."""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("build", nargs="?", default=os.path.join(root, "build", "test"))
parser.add_argument("-j", type=int, default=os.cpu_count())
args = parser.parse_args()
build = os.path.abspath(args.build)
tidy = shutil.which("clang-tidy-14") or shutil.which("clang-tidy")
if not tidy:
    sys.exit("tidy: no clang-tidy (Debian package clang-tidy-14)")
config = os.path.join(root, ".clang-tidy")
sources = os.path.join(root, "src") + os.sep
stamps = os.path.join(build, "tidy")


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except FileNotFoundError:
        return None


def inputs(entry):
    """What the unit is made of, from the compiler's dependency file beside the object; None without one."""
    words = shlex.split(entry["command"])
    obj = os.path.join(entry["directory"], words[words.index("-o") + 1])
    try:
        with open(obj + ".d") as depfile:
            rule = depfile.read().replace("\\\n", " ")
    except FileNotFoundError:
        return None
    listed = re.split(r"(?<!\\)\s+", rule.split(":", 1)[1].strip())
    return [obj, config] + [os.path.join(entry["directory"], path.replace("\\ ", " ")) for path in listed if path]


def stale(entry):
    stamp = mtime(entry["stamp"])
    made_of = inputs(entry)
    if stamp is None or made_of is None:
        return True
    times = [mtime(path) for path in made_of]
    return None in times or stamp < max(times)


def check(entry):
    result = subprocess.run([tidy, "-p", build, "--quiet", "--header-filter=^" + re.escape(sources), entry["file"]],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode == 0:
        os.makedirs(os.path.dirname(entry["stamp"]), exist_ok=True)
        open(entry["stamp"], "w").close()
    return result


with open(os.path.join(build, "compile_commands.json")) as database:
    units = [e for e in json.load(database) if os.path.abspath(e["file"]).startswith(sources)]
if not units:
    sys.exit("tidy: no unit under src/ in " + os.path.join(build, "compile_commands.json"))
for unit in units:
    unit["stamp"] = os.path.join(stamps, os.path.relpath(unit["file"], root) + ".ok")
todo = [unit for unit in units if stale(unit)]
failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
    for unit, result in zip(todo, pool.map(check, todo)):
        if result.returncode != 0:
            failed += 1
            # Without clang's count of the warnings it suppressed outside src/.
            print(re.sub(r"(?m)^\d+ warnings? (and \d+ errors? )?generated\.\n", "", result.stdout), end="", flush=True)
print(f"tidy: {len(todo)} of {len(units)} units checked, {failed} with findings")
sys.exit(1 if failed else 0)
