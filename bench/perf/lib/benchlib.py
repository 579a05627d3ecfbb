"""Shared helpers for the Tremora-vs-Chromium benchmarks.

Starts Xvfb displays, the project's fake P2PQuake service, a static server of
build/ui-dist for Chromium, and the two apps; finds every process of one run by
a tag in its environment (BENCH_TAG=...), which also catches daemons that were
re-parented to init (at-spi bus, Chromium's crashpad handlers); reads PSS/RSS
and CPU ticks from /proc.  Only processes this library started (or that carry
this run's tag) are ever signalled, each by its pid.
"""

from __future__ import annotations

import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import tempfile
import threading
import time
import uuid
from pathlib import Path

BENCH = Path(__file__).resolve().parent.parent
LIB = BENCH / "lib"
# The checkout this file is in, unless TREMORA_MAIN names another one.
MAIN = Path(os.environ.get("TREMORA_MAIN", BENCH.parent.parent))
# TREMORA_EXE / TREMORA_UI_DIST measure another build (e.g. an older one) from the same scripts.
TREMORA = Path(os.environ.get("TREMORA_EXE", MAIN / "build/bin/tremora"))
UI_DIST = Path(os.environ.get("TREMORA_UI_DIST", MAIN / "build/ui-dist"))
FAKE = MAIN / "tests/fakes/p2pquakeServer.mjs"
CHROMIUM = "/usr/bin/chromium"
CLK_TCK = os.sysconf("SC_CLK_TCK")
WIN_W, WIN_H = 1480, 920  # Tremora's default window size; Chromium gets the same

# Session plumbing that either app would share with the desktop session; never
# counted in the app's own totals (reported separately).
SESSION_COMMS = {"dbus-run-sessio", "dbus-daemon", "at-spi-bus-laun", "at-spi2-registr"}


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def free_display(start: int = 140) -> int:
    for n in range(start, start + 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


class Started:
    """Everything one benchmark started, so that it can all be stopped."""

    def __init__(self) -> None:
        self.procs: list[subprocess.Popen] = []
        self.tags: list[str] = []
        self.dirs: list[str] = []

    def add(self, p: subprocess.Popen) -> subprocess.Popen:
        self.procs.append(p)
        return p

    def tmpdir(self, prefix: str) -> str:
        d = tempfile.mkdtemp(prefix=prefix)
        self.dirs.append(d)
        return d

    def close(self) -> None:
        for tag in self.tags:
            stop_tagged(tag)
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    p.send_signal(signal.SIGTERM)
                    p.wait(5)
                except Exception:
                    try:
                        p.kill()
                        p.wait(5)
                    except Exception:
                        pass
        for d in self.dirs:
            shutil.rmtree(d, ignore_errors=True)


def start_xvfb(started: Started, display: int | None = None) -> int:
    display = display or free_display()
    p = subprocess.Popen(
        ["Xvfb", f":{display}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.add(p)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            time.sleep(0.2)
            return display
        time.sleep(0.05)
    raise RuntimeError("Xvfb did not start")


def start_fake(started: Started, port: int | None = None) -> dict:
    args = ["node", str(FAKE)] + (["--port", str(port)] if port else [])
    p = started.add(subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
    info = json.loads(p.stdout.readline())
    info["proc"] = p
    return info


def start_static(started: Started, fake_port: int, no_animations: bool = False) -> int:
    ep = endpoints(fake_port)
    p = started.add(subprocess.Popen(
        ["node", str(LIB / "static_server.mjs"), "--dir", str(UI_DIST), "--assets", str(MAIN / "assets"), "--port", "0",
         "--endpoints", json.dumps(ep)] + (["--no-animations", "1"] if no_animations else []),
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
    return json.loads(p.stdout.readline())["port"]


def endpoints(port: int) -> dict:
    base = f"http://127.0.0.1:{port}"
    return {"p2pquakeApi": base, "p2pquakeWs": f"ws://127.0.0.1:{port}/v2/ws", "usgs": base,
            "tiles": base + "/{z}/{x}/{y}.png"}


def app_env(display: int, home: str, tag: str) -> dict:
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "WAYLAND"))}
    env.update(DISPLAY=f":{display}", HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/run", BENCH_TAG=tag)
    os.makedirs(f"{home}/run", mode=0o700, exist_ok=True)
    return env


def tremora_cmd(fake_port: int) -> list[str]:
    ep = endpoints(fake_port)
    return ["dbus-run-session", "--", str(TREMORA), "--p2pquake-api", ep["p2pquakeApi"],
            "--p2pquake-ws", ep["p2pquakeWs"], "--usgs", ep["usgs"], "--tiles", ep["tiles"]]


CHROMIUM_FLAGS = [
    # Running as root needs --no-sandbox; --test-type hides the infobar that
    # flag would add (it would shrink the viewport). Translate's bar is off too.
    "--no-sandbox", "--test-type", "--disable-features=Translate", "--accept-lang=ja,en-US",
    "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--password-store=basic",
    f"--window-position=0,0", f"--window-size={WIN_W},{WIN_H}",
    "--enable-logging=stderr", "--v=0",
]


def chromium_cmd(static_port: int, profile: str) -> list[str]:
    return ["dbus-run-session", "--", CHROMIUM, f"--user-data-dir={profile}", *CHROMIUM_FLAGS,
            f"--app=http://127.0.0.1:{static_port}/"]


class LineReader(threading.Thread):
    """Reads a pipe line by line, stamping each with time.monotonic()."""

    def __init__(self, stream, sink_path: str | None = None) -> None:
        super().__init__(daemon=True)
        self.stream = stream
        self.lines: list[tuple[float, str]] = []
        self.sink = open(sink_path, "w") if sink_path else None
        self.cond = threading.Condition()

    def run(self) -> None:
        for raw in iter(self.stream.readline, b""):
            t = time.monotonic()
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self.cond:
                self.lines.append((t, line))
                self.cond.notify_all()
            if self.sink:
                self.sink.write(f"{t:.6f}\t{line}\n")
        if self.sink:
            self.sink.close()

    def wait_for(self, needle: str, timeout: float) -> tuple[float, str] | None:
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for t, line in self.lines:
                    if needle in line:
                        return t, line
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)


def launch(started: Started, kind: str, display: int, fake_port: int, static_port: int | None,
           log_path: str | None = None, extra_env: dict | None = None, wrap: list | None = None) -> dict:
    """Starts one app (kind 'tremora' or 'chromium'); returns its record."""
    tag = f"{kind}-{uuid.uuid4().hex[:12]}"
    home = started.tmpdir(f"bench-{kind}-")
    env = app_env(display, home, tag)
    env.update(extra_env or {})
    if kind == "tremora":
        cmd, cwd = tremora_cmd(fake_port), str(MAIN)
    else:
        # A fresh profile whose only content is "Translate off": the page is in
        # Japanese, and the translate bubble would otherwise cover the header.
        os.makedirs(f"{home}/profile/Default", exist_ok=True)
        Path(f"{home}/profile/Default/Preferences").write_text(json.dumps({"translate": {"enabled": False}}))
        cmd, cwd = chromium_cmd(static_port, f"{home}/profile"), home
    started.tags.append(tag)
    cmd = (wrap or []) + cmd
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, start_new_session=True)
    REGISTRY[tag] = (p.pid, home)
    reader = LineReader(p.stderr, log_path)
    reader.start()
    return {"kind": kind, "tag": tag, "t0": t0, "proc": p, "reader": reader, "home": home, "display": display}


# tag -> (root pid, home dir) of each launched app, for tagged_pids().
REGISTRY: dict[str, tuple[int, str]] = {}


def tagged_pids(tag: str) -> list[int]:
    """Every process of one app run: BENCH_TAG in its environment, or a
    descendant of the process we spawned, or its command line names the run's
    private home folder (Chromium rewrites its environment block for its process
    titles, and its crashpad handlers are re-parented to init)."""
    needle = f"BENCH_TAG={tag}".encode()
    root, home = REGISTRY.get(tag, (None, None))
    found = set()
    parent = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        pid = int(d)
        try:
            with open(f"/proc/{d}/stat", "rb") as f:
                parent[pid] = int(f.read().rsplit(b")", 1)[1].split()[1])
            with open(f"/proc/{d}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.add(pid)
                    continue
            if home:
                with open(f"/proc/{d}/cmdline", "rb") as f:
                    if home.encode() in f.read():
                        found.add(pid)
        except OSError:
            pass
    if root is not None:
        for pid in parent:
            p, hops = pid, 0
            while p and p != 1 and hops < 64:
                if p == root:
                    found.add(pid)
                    break
                p, hops = parent.get(p, 0), hops + 1
    return sorted(found)


def comm(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def cmdline(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def role(pid: int) -> str:
    """A short name for a process: tremora, WebKitWebProcess, chromium:renderer, ..."""
    c = comm(pid)
    if c in SESSION_COMMS:
        return "session:" + c
    cl = cmdline(pid)
    if "chrome_crashpad" in cl:
        return "chromium:crashpad"
    if cl.startswith("/usr/lib/chromium/chromium"):
        for part in cl.split():
            if part.startswith("--type="):
                t = part[len("--type="):]
                if t == "utility":
                    sub = [x for x in cl.split() if x.startswith("--utility-sub-type=")]
                    t = sub[0].split("=")[1].split(".")[0] if sub else "utility"
                return "chromium:" + t
        return "chromium:browser"
    return c


def is_app(pid: int) -> bool:
    return not role(pid).startswith("session:")


def mem(pid: int) -> dict | None:
    """Pss/Rss etc. in kB from smaps_rollup."""
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return None
    out = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[-1] == "kB":
            out[parts[0].rstrip(":")] = int(parts[1])
    return out


def cpu_ticks(pid: int) -> int | None:
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])  # utime + stime


def thread_ticks(pid: int) -> dict[str, int]:
    out: dict[str, int] = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        try:
            name = Path(f"/proc/{pid}/task/{tid}/comm").read_text().strip()
            fields = Path(f"/proc/{pid}/task/{tid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        key = f"{name}#{tid}"
        out[key] = int(fields[11]) + int(fields[12])
    return out


def unmap_windows(display: int) -> int:
    """Unmaps every mapped top-level window on a display (the apps' own Xvfb); returns how many."""
    env = {**os.environ, "DISPLAY": f":{display}"}
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env,
                           capture_output=True, text=True).stdout.split()
    for window in found:
        subprocess.run(["xdotool", "windowunmap", window], env=env, check=False)
    return len(found)


def xvfb_pid(display: int) -> int | None:
    for d in os.listdir("/proc"):
        if d.isdigit():
            cl = cmdline(int(d))
            if cl.startswith(f"Xvfb :{display} "):
                return int(d)
    return None


def snapshot_mem(tag: str) -> dict:
    rows = []
    for pid in tagged_pids(tag):
        m = mem(pid)
        if m is None:
            continue
        rows.append({"pid": pid, "role": role(pid), "pss_kb": m.get("Pss", 0), "rss_kb": m.get("Rss", 0),
                     "pss_anon_kb": m.get("Pss_Anon", 0), "pss_file_kb": m.get("Pss_File", 0),
                     "pss_shmem_kb": m.get("Pss_Shmem", 0), "swap_kb": m.get("Swap", 0)})
    app = [r for r in rows if not r["role"].startswith("session:")]
    return {"rows": rows, "app_pss_kb": sum(r["pss_kb"] for r in app),
            "app_rss_kb": sum(r["rss_kb"] for r in app),
            "session_pss_kb": sum(r["pss_kb"] for r in rows if r["role"].startswith("session:")),
            "nprocs": len(app)}


def snapshot_cpu(tag: str) -> dict[int, tuple[str, int]]:
    out = {}
    for pid in tagged_pids(tag):
        t = cpu_ticks(pid)
        if t is not None:
            out[pid] = (role(pid), t)
    return out


def stop_tagged(tag: str, main_first: bool = True, grace: float = 5.0) -> None:
    """SIGTERM the app's main process, then anything left with this run's tag."""
    pids = tagged_pids(tag)
    mains = [p for p in pids if role(p) in ("tremora", "chromium:browser")]
    for p in (mains if main_first else []):
        try:
            os.kill(p, signal.SIGTERM)
        except OSError:
            pass
    end = time.monotonic() + grace
    while time.monotonic() < end and any(is_app(p) for p in tagged_pids(tag)):
        time.sleep(0.1)
    for p in tagged_pids(tag):
        try:
            os.kill(p, signal.SIGTERM)
        except OSError:
            pass
    time.sleep(0.5)
    for p in tagged_pids(tag):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


def stop_app(app: dict) -> None:
    stop_tagged(app["tag"])
    try:
        app["proc"].wait(10)
    except subprocess.TimeoutExpired:
        app["proc"].kill()


def fake_requests(port: int) -> list:
    import urllib.request
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/__control/requests", timeout=5) as r:
        return json.loads(r.read())


def wait_ws_clients(port: int, count: int, timeout: float) -> bool:
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        reqs = fake_requests(port)
        if sum(1 for r in reqs if r.get("kind") == "websocket" and r.get("accepted")) >= count:
            return True
        time.sleep(0.25)
    return False


def summary(values: list[float]) -> dict:
    v = [x for x in values if x is not None]
    if not v:
        return {"n": 0}
    return {"n": len(v), "min": min(v), "median": statistics.median(v), "max": max(v)}


def fmt(s: dict, unit: str = "", digits: int = 2) -> str:
    if not s.get("n"):
        return "n=0"
    f = f"{{:.{digits}f}}"
    return f"min {f.format(s['min'])}{unit} / median {f.format(s['median'])}{unit} / max {f.format(s['max'])}{unit} (n={s['n']})"


def loadavg() -> str:
    return Path("/proc/loadavg").read_text().split(" ")[0]


def load_note(values: list) -> str:
    """The 1-minute load averages seen during a run, as min-max."""
    v = sorted(float(x) for x in values if x is not None)
    return f"load average (1 min) {v[0]:.1f}-{v[-1]:.1f} on {os.cpu_count()} cores" if v else "load average n/a"


def build_xgrab() -> str:
    (MAIN / "build/bench-tools").mkdir(parents=True, exist_ok=True)
    exe = MAIN / "build/bench-tools/xgrab"
    src = LIB / "xgrab.c"
    if not exe.exists() or exe.stat().st_mtime < src.stat().st_mtime:
        subprocess.run(["cc", "-O2", "-o", str(exe), str(src), "-lX11", "-lXext"], check=True)
    return str(exe)


class Driver:
    """The push driver (fake service in-process) and its event stream."""

    def __init__(self, started: Started) -> None:
        self.p = started.add(subprocess.Popen(["node", str(LIB / "push_driver.mjs")], stdin=subprocess.PIPE,
                                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                              bufsize=1, env={**os.environ, "TREMORA_MAIN": str(MAIN)}))
        self.port = json.loads(self.p.stdout.readline())["port"]

    def cmd(self, **msg) -> None:
        self.p.stdin.write(json.dumps(msg) + "\n")
        self.p.stdin.flush()

    def clients(self) -> int:
        self.cmd(cmd="clients")
        return json.loads(self.p.stdout.readline())["clients"]

    def wait_clients(self, n: int, timeout: float) -> bool:
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.clients() >= n:
                return True
            time.sleep(0.25)
        return False

    def push(self, count: int, interval_ms: float, marker: bool = False, prefix: str = "b",
             age_ms: float = 0) -> list[dict]:
        """Blocks until all items are sent; returns the send records."""
        self.cmd(cmd="push", count=count, intervalMs=interval_ms, marker=marker, prefix=prefix, ageMs=age_ms)
        sends = []
        for line in self.p.stdout:
            rec = json.loads(line)
            if rec.get("done") == "push":
                break
            sends.append(rec)
        return sends

    def push_async(self, count: int, interval_ms: float, marker: bool = False, prefix: str = "b", age_ms: float = 0):
        """Starts a push; call the returned function to wait for its send records."""
        box: dict = {}
        th = threading.Thread(target=lambda: box.update(s=self.push(count, interval_ms, marker, prefix, age_ms)),
                              daemon=True)
        th.start()

        def wait() -> list[dict]:
            th.join()
            return box.get("s", [])
        return wait


def percentile(values: list[float], p: float) -> float | None:
    v = sorted(x for x in values if x is not None)
    if not v:
        return None
    k = (len(v) - 1) * p / 100.0
    lo, hi = int(k), min(int(k) + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)
