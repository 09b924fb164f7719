#!/usr/bin/env python3
"""Runs clang-tidy with the checks of .clang-tidy over the project's own translation units (src/, tests/, tools/),
as the compile databases of the given build trees compile them, and fails on any finding.

    tools/tidy.py [build tree ...] [-j jobs]        (default build/test)

A unit several trees compile is checked once, as the first of them compiles it; a later tree adds the units only it
compiles (build/fuzz: the fuzz targets). A unit is checked again only when something it is made of is newer than its
last clean check: its source, the headers it includes (as the compiler listed them when the tree was built), its
object (remade when its flags change) or .clang-tidy. So build a tree first; a unit not yet built (configured only)
is checked every time."""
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
parser.add_argument("builds", nargs="*", default=[os.path.join(root, "build", "test")])
parser.add_argument("-j", type=int, default=os.cpu_count())
args = parser.parse_args()
tidy = shutil.which("clang-tidy-14") or shutil.which("clang-tidy")
if not tidy:
    sys.exit("tidy: no clang-tidy (Debian package clang-tidy-14)")
config = os.path.join(root, ".clang-tidy")
folders = tuple(os.path.join(root, folder) + os.sep for folder in ("src", "tests", "tools"))
headers = "^" + re.escape(root + os.sep) + "(src|tests|tools)/"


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
    result = subprocess.run([tidy, "-p", entry["build"], "--quiet", "--header-filter=" + headers, entry["file"]],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode == 0:
        os.makedirs(os.path.dirname(entry["stamp"]), exist_ok=True)
        open(entry["stamp"], "w").close()
    return result


units = {}
for build in map(os.path.abspath, args.builds):
    database = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(database):
        sys.exit("tidy: no " + database + " (configure that tree first)")
    with open(database) as listing:
        own = [e for e in json.load(listing) if os.path.abspath(e["file"]).startswith(folders)]
    if not own:
        sys.exit("tidy: no unit under src/, tests/ or tools/ in " + database)
    for unit in own:
        name = os.path.relpath(os.path.abspath(unit["file"]), root)
        unit.update(build=build, stamp=os.path.join(build, "tidy", name + ".ok"))
        units.setdefault(name, unit)
units = list(units.values())
todo = [unit for unit in units if stale(unit)]
failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
    for unit, result in zip(todo, pool.map(check, todo)):
        if result.returncode != 0:
            failed += 1
            # Without clang's count of the warnings it suppressed in other folders' headers.
            print(re.sub(r"(?m)^\d+ warnings? (and \d+ errors? )?generated\.\n", "", result.stdout), end="", flush=True)
print(f"tidy: {len(todo)} of {len(units)} units checked, {failed} with findings")
sys.exit(1 if failed else 0)
