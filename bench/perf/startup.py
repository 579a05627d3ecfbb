#!/usr/bin/env python3
"""Start-up time: process start -> main screen painted with the demo content.

Tremora and Chromium (--app, fresh profile) take turns on ONE Xvfb display
(pairs AB, BA, AB, ... after one uncounted warm-up of each).  For each run a
small X client (lib/xgrab.c) samples the 1480x920 window area every 50 ms into
a coarse grid of 8x8-pixel cell colours, from just before the launch until
CAPTURE seconds after it.  From the frames:

  first_paint     first frame where >= 2 % of cells differ from the blank screen
  visual_complete first frame from which EVERY later frame stays within
                  VC_TOLERANCE (default 1.5 %) of cells of the last frame
                  (the settled screen; the tolerance absorbs the 1 s clock and
                  the marker pulse animation)
  page_started    arrival on stderr of the page's "[startup-test] page-started"
                  console line (both apps print it; Chromium via --enable-logging)
  navigation_start, document_loaded, bundle_loaded, script_started
                  from the page's own clock (its "page-timing" record): when the
                  engine began the navigation, had the HTML, had the script
                  bundle, and began running the bundle's entry code

All times are from just before the process was spawned (time.monotonic, the
same CLOCK_MONOTONIC the grabber stamps frames with).

  python3 bench/perf/startup.py [--pairs 7] [--capture 12] [--out build/bench-results/startup.json]
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "lib"))
import benchlib as B  # noqa: E402

CELL = 8
TREMORA_ENV: dict = {}
DIFF = 24  # sum of |dR|+|dG|+|dB| of a cell mean that counts as "different"


def analyse(xgrab: str, path: str, t0: float, tol: float) -> dict:
    out = subprocess.run([xgrab, "--analyse", path, f"{t0:.6f}", str(DIFF)], capture_output=True, text=True,
                         check=True).stdout
    frames = [tuple(map(float, line.split())) for line in out.splitlines()]
    after = [f for f in frames if f[0] > t0]
    if not after or len(after) == len(frames):
        return {"error": "no frames around launch"}
    first_paint = next((t - t0 for t, db, _ in after if db >= 0.02), None)
    vc = None
    for k in range(len(after)):
        if all(df <= tol for _, _, df in after[k:]):
            vc = after[k][0] - t0
            break
    gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
    return {"first_paint_s": first_paint, "visual_complete_s": vc, "frames": len(frames),
            "max_frame_gap_s": round(max(gaps), 3) if gaps else None,
            "final_vs_blank": after[-1][1],
            "late_max_diff": max(df for _, _, df in after[len(after) // 2:-1] or [(0, 0, 0)]),
            "trace": [(round(t - t0, 3), round(db, 4), round(df, 4)) for t, db, df in after]}


def page_phases(line: str | None, spawned_epoch: float) -> dict:
    """The page's own clock (its "page-timing" record) as seconds after spawn."""
    try:
        t = json.JSONDecoder().raw_decode(line[line.index("{"):])[0]
        origin = t["timeOriginEpochMs"] / 1000 - spawned_epoch
    except (AttributeError, TypeError, ValueError, KeyError):  # no record (None) or not JSON
        return {}
    at = lambda key: origin + t[key] / 1000 if isinstance(t.get(key), (int, float)) else None  # noqa: E731
    return {"navigation_start_s": origin, "document_loaded_s": at("documentResponseEndMs"),
            "bundle_loaded_s": at("bundleResponseEndMs"), "script_started_s": at("scriptStartedMs")}


def one_run(started, kind, display, fake_port, static_port, xgrab, capture, workdir, idx, tol):
    grab = f"{workdir}/{kind}-{idx}.grab"
    g = subprocess.Popen([xgrab, "0", "0", str(B.WIN_W), str(B.WIN_H), "50", str(int((capture + 0.5) * 1000)),
                          str(CELL), grab], env={**os.environ, "DISPLAY": f":{display}"})
    time.sleep(0.3)
    spawned_epoch = time.time()
    app = B.launch(started, kind, display, fake_port, static_port, f"{workdir}/{kind}-{idx}.stderr",
                   extra_env=TREMORA_ENV if kind == "tremora" else None)
    hit = app["reader"].wait_for('"page-started"', capture)
    timing = app["reader"].wait_for('"page-timing"', 2.0) if hit else None
    g.wait()
    if idx == "warm":
        shot = f"{workdir}/{kind}-final.png"
        subprocess.run(["import", "-window", "root", "-crop", f"{B.WIN_W}x{B.WIN_H}+0+0", shot],
                       env={**os.environ, "DISPLAY": f":{display}"}, check=False)
    B.stop_app(app)
    started.tags.remove(app["tag"])
    res = analyse(xgrab, grab, app["t0"], tol)
    res["page_started_s"] = (hit[0] - app["t0"]) if hit else None
    res.update(page_phases(timing[1] if timing else None, spawned_epoch))
    res["kind"] = kind
    res["load1"] = B.loadavg()
    os.unlink(grab)
    time.sleep(1.0)
    return res


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--pairs", type=int, default=7)
    ap.add_argument("--capture", type=float, default=12.0)
    ap.add_argument("--tolerance", type=float, default=0.015)
    ap.add_argument("--tremora-env", action="append", default=[],
                    help="KEY=VALUE for Tremora only (diagnostic variants, e.g. WEBKIT_DISABLE_COMPOSITING_MODE=1)")
    ap.add_argument("--out", default=str(B.MAIN / "build/bench-results/startup.json"))
    a = ap.parse_args()
    Path(a.out).parent.mkdir(parents=True, exist_ok=True)
    global TREMORA_ENV
    TREMORA_ENV = dict(kv.split("=", 1) for kv in a.tremora_env)
    started = B.Started()
    try:
        xgrab = B.build_xgrab()
        display = B.start_xvfb(started)
        fake = B.start_fake(started)
        static_port = B.start_static(started, fake["port"])
        workdir = started.tmpdir("bench-startup-")
        keep = Path(a.out).parent / "startup-shots"
        keep.mkdir(exist_ok=True)
        runs = []
        for kind in ("tremora", "chromium"):
            r = one_run(started, kind, display, fake["port"], static_port, xgrab, a.capture, workdir, "warm", a.tolerance)
            print("warm-up", kind, json.dumps({k: v for k, v in r.items() if k != "trace"}), flush=True)
            os.replace(f"{workdir}/{kind}-final.png", keep / f"{kind}-final.png")
        for i in range(a.pairs):
            order = ("tremora", "chromium") if i % 2 == 0 else ("chromium", "tremora")
            pair = {}
            for kind in order:
                r = one_run(started, kind, display, fake["port"], static_port, xgrab, a.capture, workdir, i, a.tolerance)
                r["pair"] = i
                pair[kind] = r
                runs.append(r)
                print(kind, i, json.dumps({k: v for k, v in r.items() if k != "trace"}), flush=True)
        report(runs, a.out)
    finally:
        started.close()


def report(runs: list, out: str) -> None:
    metrics = ("visual_complete_s", "first_paint_s", "page_started_s", "navigation_start_s", "document_loaded_s",
               "bundle_loaded_s", "script_started_s")
    summ = {}
    for kind in ("tremora", "chromium"):
        summ[kind] = {m: B.summary([r.get(m) for r in runs if r["kind"] == kind and r.get(m) is not None]) for m in metrics}
    ratios = {}
    for m in metrics:
        vals = []
        for i in sorted({r["pair"] for r in runs}):
            a = [r for r in runs if r["pair"] == i and r["kind"] == "tremora"]
            b = [r for r in runs if r["pair"] == i and r["kind"] == "chromium"]
            if a and b and a[0].get(m) and b[0].get(m):
                vals.append(a[0][m] / b[0][m])
        ratios[m] = B.summary(vals)
    Path(out).write_text(json.dumps({"runs": runs, "summary": summ, "ratio_tremora_over_chromium": ratios}, indent=1))
    print("\n== start-up (seconds from spawn) ==")
    print(B.load_note([r.get("load1") for r in runs]))
    for m in metrics:
        print(f"{m}:")
        for kind in ("tremora", "chromium"):
            print(f"  {kind:9s} {B.fmt(summ[kind][m], ' s', 3)}")
        print(f"  ratio T/C {B.fmt(ratios[m], '', 2)}")


if __name__ == "__main__":
    main()
