#!/usr/bin/env python3
"""Memory (idle), idle CPU and memory growth, Tremora and Chromium side by side.

Each round starts BOTH apps at once (order alternating), each on its own Xvfb
display (so the X server's own CPU can be charged to the app it draws for)
and with its own fake P2PQuake service (lib/push_driver.mjs); Chromium gets the
same build/ui-dist page in --app mode from lib/static_server.mjs with the same
endpoints injected.  Every process of an app is found by a tag in its
environment (BENCH_TAG), so re-parented helpers are counted too.

  idle memory  at IDLE_AT s after spawn (socket connected, no events): PSS and
               RSS of each process from /proc/PID/smaps_rollup; the app total is
               the sum of PSS over its processes (session plumbing -
               dbus-run-session, dbus-daemon, at-spi - reported apart).
  idle CPU     utime+stime (/proc/PID/stat) of all the app's processes over
               the next CPU_WINDOW s, as % of one core; also the app's own
               Xvfb, and the busiest threads (per-thread ticks).
  growth       then GROWTH_ITEMS items (EEW/earthquake, new events) are pushed
               GROWTH_INTERVAL ms apart to each app (the two streams offset by
               half an interval), SETTLE s later PSS again; growth = after - idle.
               After the AFTER_CPU_WINDOW s of CPU that follow, PSS once more
               ("later"): the storm's sounds have ended and the engines have had
               idle time to collect garbage.
  after        with --after-minutes 1,5,10: PSS (and anonymous PSS, per process)
               that many minutes after the last pushed item: does what the storm
               took come back once it is over?

  python3 bench/perf/soak.py [--rounds 5] [--idle-at 60] [--cpu-window 120]
                  [--growth-items 2000] [--growth-interval 150] [--settle 15]
                  [--after-minutes 1,5,10]
  (--growth-items 0 measures only idle memory and CPU; --shown-event-age-min M measures them with one
   earthquake M minutes old on the map; --hidden with every window unmapped)
"""

from __future__ import annotations

import argparse
import json
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "lib"))
import benchlib as B  # noqa: E402

KINDS = ("tremora", "chromium")


def wait_until(t: float) -> None:
    d = t - time.monotonic()
    if d > 0:
        time.sleep(d)


def cpu_total(tag: str, xpid: int | None) -> dict:
    procs = B.snapshot_cpu(tag)
    threads = {}
    for pid, (role, _) in procs.items():
        if not role.startswith("session:"):
            for name, ticks in B.thread_ticks(pid).items():
                threads[f"{role}/{name}"] = ticks
    return {"procs": procs, "threads": threads, "xvfb": B.cpu_ticks(xpid) if xpid else None,
            "t": time.monotonic()}


def cpu_delta(a: dict, b: dict) -> dict:
    secs = b["t"] - a["t"]
    app = sess = 0
    by_role: dict[str, int] = {}
    vanished = [pid for pid in a["procs"] if pid not in b["procs"]]
    for pid, (role, ticks) in b["procs"].items():
        d = ticks - a["procs"].get(pid, (role, 0))[1]
        if role.startswith("session:"):
            sess += d
        else:
            app += d
            by_role[role] = by_role.get(role, 0) + d
    top = sorted(((b["threads"][k] - a["threads"].get(k, 0), k) for k in b["threads"]), reverse=True)[:8]
    pct = lambda ticks: 100.0 * ticks / B.CLK_TCK / secs  # noqa: E731
    return {"seconds": secs, "app_pct": pct(app), "session_pct": pct(sess),
            "xvfb_pct": pct(b["xvfb"] - a["xvfb"]) if a["xvfb"] is not None and b["xvfb"] is not None else None,
            "by_role_pct": {r: round(pct(t), 2) for r, t in sorted(by_role.items(), key=lambda x: -x[1])},
            "top_threads_pct": [(k, round(pct(t), 2)) for t, k in top if t > 0],
            "vanished_pids": vanished}


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--idle-at", type=float, default=60)
    ap.add_argument("--cpu-window", type=float, default=120)
    ap.add_argument("--growth-items", type=int, default=2000)
    ap.add_argument("--growth-interval", type=float, default=150)
    ap.add_argument("--settle", type=float, default=15)
    ap.add_argument("--growth-age-min", type=float, default=0,
                    help="diagnostic: push the growth items this many minutes old, too old to be announced, "
                         "so the figure leaves out alarms and speech")
    ap.add_argument("--after-cpu-window", type=float, default=30,
                    help="CPU again over this many seconds once the pushed items have settled (0: skip)")
    ap.add_argument("--after-minutes", type=minutes_list, default=[],
                    help="PSS again this many minutes after the last pushed item, e.g. 1,5,10 (default: none)")
    ap.add_argument("--tremora-env", action="append", default=[],
                    help="KEY=VALUE for Tremora only (diagnostic variants)")
    ap.add_argument("--shown-event-age-min", type=float, default=None,
                    help="push one earthquake this many minutes old once both apps are ready, so the idle "
                         "figures are for a screen with a marker on the map (default: no event)")
    ap.add_argument("--hidden", action="store_true",
                    help="unmap every window of both apps once they are ready (the page sees itself hidden)")
    ap.add_argument("--chromium-no-animations", action="store_true",
                    help="diagnostic: serve Chromium the page with CSS animations switched off")
    ap.add_argument("--out", default=str(B.MAIN / "build/bench-results/soak.json"))
    a = ap.parse_args()
    Path(a.out).parent.mkdir(parents=True, exist_ok=True)
    tenv = dict(kv.split("=", 1) for kv in a.tremora_env)
    started = B.Started()
    rounds = []
    try:
        disp = {k: B.start_xvfb(started, B.free_display(150 + 20 * i)) for i, k in enumerate(KINDS)}
        xpid = {k: B.xvfb_pid(disp[k]) for k in KINDS}
        drv = {k: B.Driver(started) for k in KINDS}
        static_port = B.start_static(started, drv["chromium"].port, a.chromium_no_animations)
        for r in range(a.rounds):
            order = KINDS if r % 2 == 0 else KINDS[::-1]
            apps = {}
            for k in order:
                apps[k] = B.launch(started, k, disp[k], drv[k].port, static_port,
                                   extra_env=tenv if k == "tremora" else None)
                time.sleep(1)
            rec = {"round": r, "order": list(order)}
            for k in KINDS:
                ok = apps[k]["reader"].wait_for('"page-started"', 60) and drv[k].wait_clients(1, 60)
                rec[f"{k}_ready"] = bool(ok)
            if a.hidden:
                for k in KINDS:
                    B.unmap_windows(disp[k])
            if a.shown_event_age_min is not None:
                for k in KINDS:
                    drv[k].push(1, 0, prefix=f"s{r}{k[0]}", age_ms=a.shown_event_age_min * 60_000)
            # idle memory at IDLE_AT s after each spawn
            for k in sorted(KINDS, key=lambda k: apps[k]["t0"]):
                wait_until(apps[k]["t0"] + a.idle_at)
                rec[f"{k}_idle_mem"] = B.snapshot_mem(apps[k]["tag"])
            # idle CPU over the next window, both at once
            c0 = {k: cpu_total(apps[k]["tag"], xpid[k]) for k in KINDS}
            l0 = B.loadavg()
            time.sleep(a.cpu_window)
            c1 = {k: cpu_total(apps[k]["tag"], xpid[k]) for k in KINDS}
            for k in KINDS:
                rec[f"{k}_idle_cpu"] = cpu_delta(c0[k], c1[k])
            rec["load1_cpu_window"] = [l0, B.loadavg()]
            print(json.dumps({"round": r, **{f"{k}_idle_pss_mb": rec[f"{k}_idle_mem"]["app_pss_kb"] / 1024 for k in KINDS},
                              **{f"{k}_idle_cpu_pct": round(rec[f"{k}_idle_cpu"]["app_pct"], 2) for k in KINDS},
                              "load": rec["load1_cpu_window"]}), flush=True)
            if a.growth_items > 0:
                waits = {}
                g0 = {k: cpu_total(apps[k]["tag"], xpid[k]) for k in KINDS}
                for i, k in enumerate(KINDS):
                    if i:
                        time.sleep(a.growth_interval / 2000.0)
                    waits[k] = drv[k].push_async(a.growth_items, a.growth_interval, prefix=f"g{r}{k[0]}",
                                                 age_ms=a.growth_age_min * 60_000)
                sends = {k: waits[k]() for k in KINDS}
                g1 = {k: cpu_total(apps[k]["tag"], xpid[k]) for k in KINDS}
                last_item = time.monotonic()
                time.sleep(a.settle)
                for k in KINDS:
                    rec[f"{k}_growth_sent"] = len(sends[k])
                    rec[f"{k}_growth_clients"] = min((s["clients"] for s in sends[k]), default=0)
                    rec[f"{k}_growth_cpu"] = cpu_delta(g0[k], g1[k])
                    rec[f"{k}_after_mem"] = B.snapshot_mem(apps[k]["tag"])
                    rec[f"{k}_growth_pss_kb"] = rec[f"{k}_after_mem"]["app_pss_kb"] - rec[f"{k}_idle_mem"]["app_pss_kb"]
                    rec[f"{k}_raw_lines"] = sum(1 for _, l in apps[k]["reader"].lines if "[p2pquake-ws-raw-code]" in l)
                if a.after_cpu_window > 0:
                    a0 = {k: cpu_total(apps[k]["tag"], xpid[k]) for k in KINDS}
                    time.sleep(a.after_cpu_window)
                    a1 = {k: cpu_total(apps[k]["tag"], xpid[k]) for k in KINDS}
                    for k in KINDS:
                        rec[f"{k}_after_cpu"] = cpu_delta(a0[k], a1[k])
                        # Memory again once the storm's sounds and speech have ended and the engines had idle time to collect.
                        rec[f"{k}_late_mem"] = B.snapshot_mem(apps[k]["tag"])
                for m in a.after_minutes:
                    wait_until(last_item + m * 60)
                    for k in KINDS:
                        rec[f"{k}_after{m:g}m_mem"] = B.snapshot_mem(apps[k]["tag"])
                    rec.setdefault("load1_after", []).append(B.loadavg())
                    print(json.dumps({"round": r, "minutes_after": m, **{
                        f"{k}_pss_mb": round(rec[f"{k}_after{m:g}m_mem"]["app_pss_kb"] / 1024, 1) for k in KINDS}}),
                        flush=True)
                print(json.dumps({"round": r, **{f"{k}_growth_pss_mb": rec[f"{k}_growth_pss_kb"] / 1024 for k in KINDS},
                                  **{f"{k}_after_pss_mb": rec[f"{k}_after_mem"]["app_pss_kb"] / 1024 for k in KINDS},
                                  **{f"{k}_raw_lines": rec[f"{k}_raw_lines"] for k in KINDS}}), flush=True)
            for k in KINDS:
                B.stop_app(apps[k])
                started.tags.remove(apps[k]["tag"])
            rounds.append(rec)
            Path(a.out).write_text(json.dumps({"rounds": rounds, "args": vars(a)}, indent=1))
            time.sleep(2)
        report(rounds, a.out, a)
    finally:
        started.close()


def minutes_list(text: str) -> list[float]:
    return [float(x) for x in text.split(",") if x.strip()]


def anon_mb(mem) -> float:
    return sum(row["pss_anon_kb"] for row in mem["rows"] if not row["role"].startswith("session:")) / 1024


def anon_growth(r, k, when):
    key = f"{k}_{when}_mem"
    return anon_mb(r[key]) - anon_mb(r[f"{k}_idle_mem"]) if key in r else None


def role_medians(rounds, k, stage) -> dict[str, tuple[float, float]]:
    """role -> (PSS, anonymous PSS) in MB, summed over the role's processes, median over rounds."""
    by_role: dict[str, list] = {}
    for r in rounds:
        mem = r.get(f"{k}_{stage}_mem")
        if mem is None:
            continue
        agg: dict[str, list] = {}
        for row in mem["rows"]:
            if not row["role"].startswith("session:"):
                cell = agg.setdefault(row["role"], [0, 0])
                cell[0] += row["pss_kb"] / 1024
                cell[1] += row["pss_anon_kb"] / 1024
        for role, v in agg.items():
            by_role.setdefault(role, []).append(v)
    return {role: (B.summary([v[0] for v in vals])["median"], B.summary([v[1] for v in vals])["median"])
            for role, vals in by_role.items()}


def report(rounds, out, a) -> None:
    rows = {}

    def add(name, fn):
        for k in KINDS:
            rows.setdefault(name, {})[k] = B.summary([fn(r, k) for r in rounds if fn(r, k) is not None])
        ratios = [fn(r, "tremora") / fn(r, "chromium") for r in rounds
                  if fn(r, "tremora") is not None and fn(r, "chromium")]
        rows[name]["ratio"] = B.summary(ratios)

    add("idle PSS total, MB", lambda r, k: r[f"{k}_idle_mem"]["app_pss_kb"] / 1024)
    add("idle RSS sum, MB", lambda r, k: r[f"{k}_idle_mem"]["app_rss_kb"] / 1024)
    add("idle CPU, % of one core", lambda r, k: r[f"{k}_idle_cpu"]["app_pct"])
    add("idle CPU incl. own Xvfb, %", lambda r, k: r[f"{k}_idle_cpu"]["app_pct"] + (r[f"{k}_idle_cpu"]["xvfb_pct"] or 0))
    if a.growth_items:
        add("PSS after growth, MB", lambda r, k: r[f"{k}_after_mem"]["app_pss_kb"] / 1024 if f"{k}_after_mem" in r else None)
        add("PSS growth, MB", lambda r, k: r[f"{k}_growth_pss_kb"] / 1024 if f"{k}_growth_pss_kb" in r else None)
        add("anonymous PSS growth, MB", lambda r, k: anon_growth(r, k, "after"))
        add(f"PSS growth {a.after_cpu_window:g} s later, MB",
            lambda r, k: (r[f"{k}_late_mem"]["app_pss_kb"] - r[f"{k}_idle_mem"]["app_pss_kb"]) / 1024
            if f"{k}_late_mem" in r else None)
        add(f"anonymous PSS growth {a.after_cpu_window:g} s later, MB", lambda r, k: anon_growth(r, k, "late"))
        for m in a.after_minutes:
            key = f"after{m:g}m"
            add(f"PSS growth {m:g} min after the last item, MB",
                lambda r, k, key=key: (r[f"{k}_{key}_mem"]["app_pss_kb"] - r[f"{k}_idle_mem"]["app_pss_kb"]) / 1024
                if f"{k}_{key}_mem" in r else None)
            add(f"anonymous PSS growth {m:g} min after the last item, MB",
                lambda r, k, key=key: anon_growth(r, k, key))
        add("CPU while pushing, %", lambda r, k: r[f"{k}_growth_cpu"]["app_pct"] if f"{k}_growth_cpu" in r else None)
        add("idle CPU after the items, %", lambda r, k: r[f"{k}_after_cpu"]["app_pct"] if f"{k}_after_cpu" in r else None)
    per_role = {}
    for k in KINDS:
        roles: dict[str, list] = {}
        for r in rounds:
            agg: dict[str, list] = {}
            for row in r[f"{k}_idle_mem"]["rows"]:
                agg.setdefault(row["role"], []).append(row)
            for role, rs in agg.items():
                roles.setdefault(role, []).append((sum(x["pss_kb"] for x in rs) / 1024, sum(x["rss_kb"] for x in rs) / 1024, len(rs)))
        per_role[k] = {role: {"pss_mb_median": B.summary([v[0] for v in vals])["median"],
                              "rss_mb_median": B.summary([v[1] for v in vals])["median"],
                              "procs": vals[0][2]} for role, vals in roles.items()}
    # Per process role: idle, then each sample after the items (median over rounds of PSS / anonymous PSS).
    stages = ["idle"] + (["after", "late"] if a.growth_items else []) + [f"after{m:g}m" for m in a.after_minutes]
    per_role_stage = {k: {stage: role_medians(rounds, k, stage) for stage in stages} for k in KINDS}
    Path(out).write_text(json.dumps({"rounds": rounds, "summary": rows, "per_role_idle": per_role,
                                     "per_role_by_stage": per_role_stage, "args": vars(a)}, indent=1))
    print("\n== soak ==")
    print(B.load_note([x for r in rounds for x in r.get("load1_cpu_window", [])]))
    for name, v in rows.items():
        print(name)
        for k in (*KINDS, "ratio"):
            print(f"  {k:9s} {B.fmt(v[k], '', 2)}")
    print("\nper process role at idle (median PSS / RSS MB, process count):")
    for k in KINDS:
        for role, v in sorted(per_role[k].items(), key=lambda x: -x[1]["pss_mb_median"]):
            print(f"  {k:9s} {role:34s} PSS {v['pss_mb_median']:7.1f}  RSS {v['rss_mb_median']:7.1f}  x{v['procs']}")
    if len(stages) > 1:
        print("\nper process role, PSS / anonymous PSS MB (median) at idle and after the items"
              f" ({', '.join(stages)}):")
        for k in KINDS:
            roles = sorted(per_role_stage[k]["idle"], key=lambda role: -per_role_stage[k]["idle"][role][0])
            for role in roles:
                cells = [per_role_stage[k][stage].get(role) for stage in stages]
                print(f"  {k:9s} {role:24s} " + "  ".join(f"{c[0]:6.1f}/{c[1]:6.1f}" if c else "     -/     -"
                                                           for c in cells))
        if any("load1_after" in r for r in rounds):
            print("  " + B.load_note([x for r in rounds for x in r.get("load1_after", [])]) + " (the samples after)")
    print("\nidle CPU by role and busiest threads (last round):")
    last = rounds[-1]
    for k in KINDS:
        print(f"  {k}: roles {last[f'{k}_idle_cpu']['by_role_pct']}  xvfb {last[f'{k}_idle_cpu']['xvfb_pct']}")
        print(f"     threads {last[f'{k}_idle_cpu']['top_threads_pct']}")
        if f"{k}_after_cpu" in last:
            print(f"     after the items: threads {last[f'{k}_after_cpu']['top_threads_pct']}")


if __name__ == "__main__":
    main()
