#!/usr/bin/env bash
# Size: the executable (with every page file packed in), the page build, and
# its biggest JS chunks, with compressed sizes. Reads only; writes to a temp dir.
#   bash bench/perf/size.sh [MAIN=project checkout, default: the one this script is in]
set -euo pipefail
MAIN=${1:-${TREMORA_MAIN:-$(cd "$(dirname "$0")/../.." && pwd)}}
EXE=${TREMORA_EXE:-$MAIN/build/bin/tremora}
DIST=$MAIN/build/ui-dist
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

echo "== executable =="
stat -c '%s bytes  %n' "$EXE"
file -b "$EXE" | tr ',' '\n' | grep -E 'debug_info|stripped' | sed 's/^ */  /'
strip -o "$TMP/tremora.stripped" "$EXE"
stat -c '%s bytes  stripped copy (strip -o, the build is RelWithDebInfo)' "$TMP/tremora.stripped"
echo "largest sections (size -A):"
size -A "$EXE" | awk 'NR>2 && $2>0 {printf "  %-22s %9d\n", $1, $2}' | sort -k2 -n -r | head -8
blob=$(find "$MAIN/build/cmake" -name 'app_files.bin' 2>/dev/null | head -1 || true)
[ -n "$blob" ] && stat -c '%s bytes  packed page blob (brotli), %n' "$blob"
echo "shared libraries loaded (ldd count): $(ldd "$EXE" | wc -l)"

# Side by side: what each program installs of its own. Tremora's page is inside
# its executable; Chromium's resources lie beside it in /usr/lib/chromium.
CHROMIUM_DIR=/usr/lib/chromium
if [ -x "$CHROMIUM_DIR/chromium" ]; then
  exe=$(stat -c %s "$EXE")
  stripped=$(stat -c %s "$TMP/tremora.stripped")
  cexe=$(stat -c %s "$CHROMIUM_DIR/chromium")
  cdir=$(du -sb "$CHROMIUM_DIR" | cut -f1)
  echo
  echo "== side by side with Chromium (min = median = max: one measurement) =="
  awk -v t="$exe" -v s="$stripped" -v c="$cexe" -v d="$cdir" 'BEGIN {
    printf "  executable         tremora %10d  chromium %10d  ratio T/C %.3f\n", t, c, t / c
    printf "  stripped / install tremora %10d  chromium %10d  ratio T/C %.3f  (chromium: du of %s)\n", s, d, s / d, "'"$CHROMIUM_DIR"'"
  }'
fi

echo
echo "== page build =="
du -sb "$DIST" | awk '{printf "%s bytes  du -sb %s\n", $1, $2}'
du -sh "$DIST"
echo "files, biggest first (raw / gzip -9 / brotli -q 11 if available):"
find "$DIST" -type f -printf '%s %p\n' | sort -n -r | head -10 | while read -r sz f; do
  gz=$(gzip -9 -c "$f" | wc -c)
  if command -v brotli >/dev/null; then br=$(brotli -q 11 -c "$f" | wc -c); else br=NA; fi
  printf '  %8d %8d %8s  %s\n' "$sz" "$gz" "$br" "${f#$DIST/}"
done

echo
echo "== what the main chunk is made of (estimate from the installed packages' own minified builds) =="
for f in react-dom/cjs/react-dom-client.production.js react-dom/cjs/react-dom.production.min.js \
         react/cjs/react.production.js react/cjs/react.production.min.js \
         leaflet/dist/leaflet.js react-leaflet/lib/index.js scheduler/cjs/scheduler.production.js \
         scheduler/cjs/scheduler.production.min.js; do
  p=$MAIN/node_modules/$f
  [ -f "$p" ] && printf '  %8d  node_modules/%s\n' "$(stat -c %s "$p")" "$f"
done
grep -o '"version": *"[^"]*"' "$MAIN/node_modules/react-dom/package.json" | sed 's/^/  react-dom /'
grep -o '"version": *"[^"]*"' "$MAIN/node_modules/leaflet/package.json" | sed 's/^/  leaflet /'
echo "  app source (ui/, non-test .ts/.tsx/.css): $(find "$MAIN/ui" -type f \( -name '*.ts' -o -name '*.tsx' -o -name '*.css' \) ! -name '*.test.*' -printf '%s\n' | awk '{s+=$1} END {print s}') bytes"
echo "  minified sizes of the libraries (rolldown/oxc minify with mangling, the project's own toolchain):"
(cd "$MAIN" && node --input-type=module -e "
import { minify } from 'rolldown/experimental';
import { readFileSync } from 'node:fs';
let total = 0;
for (const f of ['react-dom/cjs/react-dom-client.production.js', 'leaflet/dist/leaflet-src.js',
                 'react/cjs/react.production.js', 'scheduler/cjs/scheduler.production.js']) {
  try {
    const src = readFileSync('node_modules/' + f, 'utf8');
    const r = await minify(f, src, { mangle: { toplevel: true }, compress: {} });
    total += r.code.length;
    console.log('    ' + String(r.code.length).padStart(8) + '  ' + f);
  } catch (e) { console.log('    (skipped ' + f + ': ' + e.message + ')'); }
}
console.log('    ' + String(total).padStart(8) + '  libraries together; the rest of the main chunk is the app and smaller packages');
" 2>/dev/null) || echo "    (rolldown not available)"
