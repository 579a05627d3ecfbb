# Helpers shared by the announcements_*.sh cases (sourced after lib.sh).

fixtures_dir="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../../tests/fixtures/p2pquake" && pwd)"

# watch_announcements: every Notify call in $monitor_log, answered by our own
# daemon, which logs what it was shown in $daemon_log.
watch_announcements() {
  monitor_log="$WORK/dbus-monitor.log"
  daemon_log="$WORK/notifications.jsonl"
  watch_notifications "$monitor_log"
  start_notification_daemon "$daemon_log"
}

# count_tsunami_polls: the tsunami feed's history reads (codes=552 alone) the fake service has seen.
count_tsunami_polls() {
  node -e '
    fetch(process.argv[1]).then((r) => r.json()).then((all) => console.log(all.filter(
      (r) => r.kind === "history" && r.query.codes.length === 1 && r.query.codes[0] === "552").length));
  ' "$api/__control/requests"
}

# count_refused_sockets: socket upgrades the fake service turned away.
count_refused_sockets() {
  node -e '
    fetch(process.argv[1]).then((r) => r.json())
      .then((all) => console.log(all.filter((r) => r.kind === "websocket" && !r.accepted).length));
  ' "$api/__control/requests"
}

# notify_calls LOG: Notify method calls that dbus-monitor recorded in LOG.
notify_calls() { grep -c 'member=Notify' "$1" || true; }

# The frames the page took off its socket (one console line each).
socket_frames() { grep -c '\[p2pquake-ws-raw-code\]' "$APP_LOG" || true; }

# tsunami_bulletin FILE ID ISSUED_MINUTES_AGO [raise AREA] [add AREA]: the recorded
# tsunami warning (福島県 Warning, seven Watch coasts) as a one-item history,
# issued that many minutes ago; "raise" makes a Watch coast a Warning, "add"
# adds a Watch coast.
tsunami_bulletin() {
  node --input-type=module -e '
    import { readFileSync, writeFileSync } from "node:fs";
    const [fixture, file, id, minutesAgo, ...changes] = process.argv.slice(1);
    const [item] = JSON.parse(readFileSync(fixture, "utf8"));
    const jst = (ms) => new Date(ms + 9 * 3600e3).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
    const issued = Date.now() - Number(minutesAgo) * 60e3;
    item.id = id;
    item.issue.time = jst(issued);
    item.time = jst(issued + 30e3);
    for (let i = 0; i < changes.length; i += 2) {
      const [change, area] = [changes[i], changes[i + 1]];
      if (change === "raise") {
        const coast = item.areas.find((a) => a.name === area);
        if (!coast || coast.grade !== "Watch") throw new Error(`no Watch coast ${area}`);
        coast.grade = "Warning";
      } else if (change === "add") {
        item.areas.push({ grade: "Watch", immediate: false, name: area });
      } else throw new Error(`unknown change ${change}`);
    }
    writeFileSync(file, JSON.stringify([item]));
  ' "$fixtures_dir/p2pquake-552-tsunami-4items.json" "$@"
}

# eew_serial FILE EVENT SERIAL ORIGIN_MS: the recorded Soya EEW (see eew_item)
# as serial SERIAL of event EVENT, an item of its own, issued now. The serials
# of one event share its origin time (epoch ms), as the service's do when the
# estimate holds.
eew_serial() {
  eew_item "$1" "$2"
  node -e '
    const fs = require("fs");
    const [file, serial, originMs] = process.argv.slice(1);
    const jst = (ms) => new Date(ms + 9 * 3600e3).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
    const item = JSON.parse(fs.readFileSync(file, "utf8"));
    item.id = `${item.id}-s${serial}`;
    item.issue.serial = serial;
    item.earthquake.originTime = jst(Number(originMs));
    item.earthquake.arrivalTime = jst(Number(originMs) + 10e3);
    fs.writeFileSync(file, JSON.stringify(item));
  ' "$1" "$3" "$4"
}

# recent_report FILE ID [MAX_SCALE]: the recorded 三宅島近海 report (551,
# ScaleAndDestination) as one that happened two minutes ago, of 震度6弱
# (maxScale 55) unless another scale is given (30: 震度3).
recent_report() {
  node --input-type=module -e '
    import { readFileSync, writeFileSync } from "node:fs";
    const [fixture, file, id, maxScale = "55"] = process.argv.slice(1);
    const item = JSON.parse(readFileSync(fixture, "utf8"))[2];
    const jst = (ms) => new Date(ms + 9 * 3600e3).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
    const origin = Date.now() - 120e3;
    item.id = id;
    item.earthquake.time = jst(origin);
    item.earthquake.maxScale = Number(maxScale);
    item.issue.time = jst(origin + 90e3);
    item.time = jst(origin + 100e3);
    item.created_at = jst(origin + 101e3);
    writeFileSync(file, JSON.stringify(item));
  ' "$fixtures_dir/p2pquake-551-issue-types-7items.json" "$@"
}

# as_history ITEM_FILE OUT_FILE: a one-item history from a single item.
as_history() { node -e 'const fs = require("fs"); fs.writeFileSync(process.argv[2], JSON.stringify([JSON.parse(fs.readFileSync(process.argv[1], "utf8"))]))' "$1" "$2"; }

# loud_seconds FROM LENGTH: seconds of 50 ms windows above -45 dBFS in the
# LENGTH bytes of $WORK/sink.raw (see record_sound_output) from byte FROM on.
loud_seconds() {
  dd if="$WORK/sink.raw" iflag=skip_bytes,count_bytes skip="$1" count="$2" bs=64k status=none | od -An -v -td2 -w2 | awk -v rate="$RATE" '
    BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-45 / 20) }
    { sum += $1 * $1; n++ }
    n == window { if (sqrt(sum / n) > threshold) loud += 0.05; sum = 0; n = 0 }
    END { printf "%.2f\n", loud }'
}
