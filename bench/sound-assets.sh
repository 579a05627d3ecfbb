#!/usr/bin/env bash
# Benchmark: what the packaged clips cost. Prints the clips in assets/sounds
# (count, bytes on disk, bytes once packed), the size of the built executable
# that carries them, and how long the application takes from launch to the
# page's start-up line. Prints figures; asserts nothing.
#
#   bench/sound-assets.sh [launches, default 5]     (after `make build`)
#
# Each launch runs on its own virtual display and session bus with empty
# storage; the machine's load average is printed too, since single launches
# on a busy two-core machine vary a lot.
set -euo pipefail
cd "$(dirname "$0")/.."

launches=${1:-5}
app=build/bin/tremora
packer=build/cmake/host/tools/tremora_pack_assets
for file in "$app" "$packer"; do
  [ -x "$file" ] || { echo "sound-assets: $file is missing: run make build first" >&2; exit 1; }
done

work=$(mktemp -d)
# The web view's helper processes can still be writing their caches for a moment after a launch ends.
trap 'rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }' EXIT

# --- sizes -----------------------------------------------------------------------
mapfile -t clips < <(find assets/sounds -type f -name '*.mp3' | sort)
clip_bytes=$(cat "${clips[@]}" | wc -c)
# Packed as the build packs them; the packer insists on a page, so an empty one goes along.
mkdir -p "$work/root"
cp -r assets/sounds "$work/root/sounds"
: >"$work/root/index.html"
"$packer" --function bench_sounds --blob "$work/sounds.bin" --source "$work/sounds.cpp" --root "$work/root" >/dev/null
packed_bytes=$(wc -c <"$work/sounds.bin")
app_bytes=$(wc -c <"$app")
strip -o "$work/stripped" "$app"
stripped_bytes=$(wc -c <"$work/stripped")

mib() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }
echo "clips in assets/sounds:   ${#clips[@]} files, $clip_bytes bytes ($(mib "$clip_bytes"))"
echo "packed (brotli) in the executable: $packed_bytes bytes ($(mib "$packed_bytes"))"
echo "executable $app: $app_bytes bytes ($(mib "$app_bytes")); without debug information $stripped_bytes bytes ($(mib "$stripped_bytes"))"

# --- start time --------------------------------------------------------------------
# From launch to the page's "[startup-test] ... page-started" console line.
cat >"$work/launch.sh" <<'EOF'
set -euo pipefail
app=$1 log=$2
start=$(date +%s%N)
"$app" --p2pquake-api http://127.0.0.1:65535 --p2pquake-ws=ws://127.0.0.1:65535/v2/ws \
  --usgs http://127.0.0.1:65535 --geocoder http://127.0.0.1:65535 \
  --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png' >"$log" 2>&1 &
pid=$!
until grep -qF '"stage":"page-started"' "$log"; do
  kill -0 "$pid" 2>/dev/null || { echo "the application ended early" >&2; exit 1; }
  sleep 0.01
done
echo $((($(date +%s%N) - start) / 1000000))
kill -TERM "$pid"
wait "$pid" || true
EOF

times=()
for i in $(seq "$launches"); do
  run="$work/run$i"
  mkdir -p "$run/home" "$run/data" "$run/config" "$run/cache" "$run/runtime"
  chmod 700 "$run/runtime"
  ms=$(env HOME="$run/home" XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
    XDG_RUNTIME_DIR="$run/runtime" NO_AT_BRIDGE=1 WEBKIT_A11Y_ACTIVATE=0 \
    xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    dbus-run-session -- bash "$work/launch.sh" "$PWD/$app" "$run/app.log" 2>/dev/null | tail -n1)
  times+=("$ms")
  echo "launch $i: page started after $ms ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
  printf "page start over %d launches: median %d ms, fastest %d ms, slowest %d ms\n", NR, t[int((NR + 1) / 2)], t[1], t[NR] }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
