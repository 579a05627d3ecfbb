#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its two SVG sources with
# rsvg-convert (`make icons`; the PNGs are committed, the build only installs
# and packs them):
#   host/desktop/tremora-small.svg -> 16, 22 and 24 px (strokes kept legible)
#   host/resources/tremora.svg     -> 32 to 512 px, and host/resources/tremora.png
#                                     (256 px, packed into the executable)
# Each size goes to host/desktop/icons/<N>x<N>/apps/, the icon theme's layout.
set -euo pipefail
cd "$(dirname "$0")/../.."

id=dev.vellum.tremora
small=host/desktop/tremora-small.svg
large=host/resources/tremora.svg

render() {
  local svg=$1 size=$2 out=$3
  mkdir -p "$(dirname "$out")"
  rsvg-convert --width "$size" --height "$size" "$svg" --output "$out"
}

rm -rf host/desktop/icons
for size in 16 22 24; do render "$small" "$size" "host/desktop/icons/${size}x${size}/apps/$id.png"; done
for size in 32 48 64 128 256 512; do render "$large" "$size" "host/desktop/icons/${size}x${size}/apps/$id.png"; done
render "$large" 256 host/resources/tremora.png
echo "make-icons: $(find host/desktop/icons -name '*.png' | wc -l) sizes in host/desktop/icons, and host/resources/tremora.png"
