#!/usr/bin/env bash
# The Debian package (`make package`) holds exactly what installing to /usr
# installs, declares what the program needs at run time under Debian 12's
# package names, and apt could install it on a bare system from the file.
source "$TREMORA_FUNCTIONAL_LIB"

"$TREMORA_CPACK" --config "$TREMORA_BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log"; fail "cpack failed"; }
deb=$(find "$WORK/package" -maxdepth 1 -name '*.deb')
[ "$(wc -l <<<"$deb")" -eq 1 ] && [ -f "$deb" ] || fail "cpack made: $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tremora ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$TREMORA_BUILD_VERSION" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"

# Libraries (found by dpkg-shlibdeps), Japanese fonts, the GStreamer plugins
# that decode and play the MP3 clips, and the speech engine with its dictionary.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libbrotli1 fonts-noto-cjk gstreamer1.0-plugins-good gstreamer1.0-libav \
  open-jtalk open-jtalk-mecab-naist-jdic; do
  grep -qx "$needed" <<<"$depends" || fail "Depends lacks $needed: $(field Depends)"
done
# GNOME's status item host, for hiding the window on close there.
[ "$(field Suggests)" = gnome-shell-extension-appindicator ] || fail "Suggests is '$(field Suggests)'"

# The same files as an install to /usr, and nothing else (no test programs).
DESTDIR="$WORK/root" "$TREMORA_CMAKE" --install "$TREMORA_BUILD_DIR" --prefix /usr >/dev/null
installed=$(cd "$WORK/root" && find . -type f | sort)
packaged=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
[ "$packaged" = "$installed" ] || fail "package contents:
$packaged
an install to /usr:
$installed"

# The packaged (stripped) program runs.
dpkg-deb --extract "$deb" "$WORK/extracted"
[ "$("$WORK/extracted/usr/bin/tremora" --version)" = "Tremora $TREMORA_BUILD_VERSION" ] ||
  fail "the packaged program's --version is wrong"
grep -qx 'Exec=/usr/bin/tremora' "$WORK/extracted/usr/share/applications/$TREMORA_APP_ID.desktop" ||
  fail "the packaged entry does not start /usr/bin/tremora"

# Every dependency resolves from the archive as if nothing were installed:
# apt's own solver, simulated against an empty package database.
: >"$WORK/empty-status"
plan=$(apt-get install --simulate -o Dir::State::status="$WORK/empty-status" "$deb" 2>&1) ||
  fail "apt cannot install the package on a bare system: $(tail -n 20 <<<"$plan")"
grep -q '^Conf tremora ' <<<"$plan" || fail "apt's plan does not configure tremora: $(tail -n 20 <<<"$plan")"
echo "package: ok"
