#!/usr/bin/env python3
"""Two Tremora builds against each other, to decide whether a change moved a figure.

  python3 bench/perf/ab.py idle    [--rounds 6] [--hidden] A_EXE B_EXE
  python3 bench/perf/ab.py startup [--pairs 8]  A_EXE B_EXE

idle:    both builds run at the same time, each on its own Xvfb display with its own
         fake service; after --wait s (socket connected, no events) the CPU of all
         their processes is read over --window s; % of one core, split into the UI,
         web and network processes. The build launched first alternates by round.
startup: the builds take turns on one display (AB, BA, ... after one uncounted
         warm-up of each), measured as startup.py measures (spawn -> visually complete,
         first paint, page-started).

Each figure is printed per build as min / median / max, then the B - A differences of
the same round or pair. Build a variant with `make build` and copy build/bin/tremora
aside (the page is packed into the executable). Single runs here vary by 0.1-0.2 s
(start-up) and 0.1 % (idle CPU), so a move smaller than that needs many pairs.
"""

from __future__ import annotations

import argparse
import json
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "lib"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib as B  # noqa: E402
import soak  # noqa: E402
import startup as S  # noqa: E402

PROCESS_GROUPS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


def use_build(exe: str) -> None:
    # benchlib launches whatever executable this names.
    B.TREMORA = Path(exe)


def idle(a, builds: list[str]) -> dict:
    started = B.Started()
    rows = {exe: [] for exe in builds}
    try:
        display = {exe: B.start_xvfb(started, B.free_display(160 + 20 * i)) for i, exe in enumerate(builds)}
        driver = {exe: B.Driver(started) for exe in builds}
        for r in range(a.rounds):
            apps = {}
            for exe in builds if r % 2 == 0 else builds[::-1]:
                use_build(exe)
                apps[exe] = B.launch(started, "tremora", display[exe], driver[exe].port, None)
                time.sleep(1)
            ready = all(apps[exe]["reader"].wait_for('"page-started"', 60) and driver[exe].wait_clients(1, 60)
                        for exe in builds)
            if a.hidden:
                for exe in builds:
                    B.unmap_windows(display[exe])
            time.sleep(a.wait)
            before = {exe: soak.cpu_total(apps[exe]["tag"], None) for exe in builds}
            time.sleep(a.window)
            for exe in builds:
                cpu = soak.cpu_delta(before[exe], soak.cpu_total(apps[exe]["tag"], None))
                # The UI process is named after the executable, which differs between the builds.
                groups: dict[str, float] = {}
                for role, pct in cpu["by_role_pct"].items():
                    group = PROCESS_GROUPS.get(role, "ui")
                    groups[group] = round(groups.get(group, 0.0) + pct, 3)
                row = {"round": r, "ready": ready, "cpu_pct": round(cpu["app_pct"], 3), "by_process_pct": groups,
                       "top_threads_pct": cpu["top_threads_pct"], "load1": B.loadavg()}
                rows[exe].append(row)
                print(Path(exe).name, json.dumps(row), flush=True)
            for exe in builds:
                B.stop_app(apps[exe])
                started.tags.remove(apps[exe]["tag"])
            time.sleep(2)
    finally:
        started.close()
    return rows


def startup(a, builds: list[str]) -> dict:
    started = B.Started()
    rows = {exe: [] for exe in builds}
    try:
        xgrab = B.build_xgrab()
        display = B.start_xvfb(started)
        fake = B.start_fake(started)
        workdir = started.tmpdir("bench-ab-")
        for i in range(-1, a.pairs):
            for exe in builds if i % 2 == 0 else builds[::-1]:
                use_build(exe)
                r = S.one_run(started, "tremora", display, fake["port"], None, xgrab, a.capture, workdir, str(i),
                              a.tolerance)
                r.pop("trace", None)
                if i >= 0:
                    rows[exe].append(r)
                print(Path(exe).name, "warm-up" if i < 0 else i, json.dumps(r), flush=True)
    finally:
        started.close()
    return rows


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("figure", choices=("idle", "startup"))
    ap.add_argument("a_exe")
    ap.add_argument("b_exe")
    ap.add_argument("--rounds", type=int, default=6)
    ap.add_argument("--wait", type=float, default=60, help="idle: seconds from connect to the CPU window")
    ap.add_argument("--window", type=float, default=90, help="idle: seconds of the CPU window")
    ap.add_argument("--hidden", action="store_true",
                    help="idle: unmap both windows once ready (the page sees itself hidden)")
    ap.add_argument("--pairs", type=int, default=8)
    ap.add_argument("--capture", type=float, default=4.0, help="startup: seconds grabbed after each spawn")
    ap.add_argument("--tolerance", type=float, default=0.015)
    ap.add_argument("--out", default=str(B.MAIN / "build/bench-results/ab.json"))
    a = ap.parse_args()
    builds = [str(Path(a.a_exe).resolve()), str(Path(a.b_exe).resolve())]
    if builds[0] == builds[1]:
        ap.error("the two builds are the same file")
    if a.figure == "idle":
        metrics, rows = ("cpu_pct",), idle(a, builds)
    else:
        metrics, rows = ("visual_complete_s", "first_paint_s", "page_started_s"), startup(a, builds)
    Path(a.out).parent.mkdir(parents=True, exist_ok=True)
    Path(a.out).write_text(json.dumps({"figure": a.figure, "builds": builds, "runs": rows}, indent=1))
    print(f"\n== {a.figure}: A = {builds[0]}, B = {builds[1]} ==")
    print(B.load_note([r.get("load1") for exe in builds for r in rows[exe]]))
    for m in metrics:
        print(f"{m}:")
        for name, exe in zip("AB", builds):
            print(f"  {name} {B.fmt(B.summary([r.get(m) for r in rows[exe]]), '', 3)}")
        pairs = zip(rows[builds[0]], rows[builds[1]])
        diffs = [b[m] - x[m] for x, b in pairs if x.get(m) is not None and b.get(m) is not None]
        print(f"  B - A, same round {B.fmt(B.summary(diffs), '', 3)}")


if __name__ == "__main__":
    main()
