#!/usr/bin/env bash
# `cmake --install` into a throwaway root puts a valid desktop entry, an
# autostart entry and the icon where freedesktop.org's desktop entry and icon
# theme rules look for them; the installed program's window carries the
# entry's class and id, so the desktop groups window and entry.
source "$TREMORA_FUNCTIONAL_LIB"
id=$TREMORA_APP_ID

install_into() {  # install_into ROOT PREFIX
  DESTDIR="$1" "$TREMORA_CMAKE" --install "$TREMORA_BUILD_DIR" --prefix "$2" --strip >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "install to $2 failed"; }
}

# entry_value FILE KEY: the key's value in the [Desktop Entry] group.
entry_value() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"; }

check_entry() {  # check_entry FILE
  local file=$1 report
  report=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate rejected $file: $report"
  # Hints and warnings count too: the entry is ours and can be clean.
  [ -z "$report" ] || fail "desktop-file-validate on $file: $report"
  [ "$(basename "$file")" = "$id.desktop" ] || fail "entry is named $(basename "$file")"
  local key
  for key in Icon StartupWMClass; do
    [ "$(entry_value "$file" "$key")" = "$id" ] || fail "$key is '$(entry_value "$file" "$key")' in $file"
  done
  for key in Name 'Name\[ja\]' Comment 'Comment\[ja\]' Categories; do
    [ -n "$(entry_value "$file" "$key")" ] || fail "no $key in $file"
  done
}

root="$WORK/root"
install_into "$root" /usr
entry="$root/usr/share/applications/$id.desktop"
autostart="$root/usr/share/tremora/autostart/$id.desktop"
check_entry "$entry"
check_entry "$autostart"
[ "$(entry_value "$entry" Exec)" = /usr/bin/tremora ] || fail "Exec is '$(entry_value "$entry" Exec)'"
[ -x "$root/usr/bin/tremora" ] || fail "no executable at /usr/bin/tremora"
[ "$("$root/usr/bin/tremora" --version)" = "Tremora $TREMORA_BUILD_VERSION" ] || fail "installed --version is wrong"
# The autostart entry is the menu entry enabled for login, starting in the
# background (so with no startup notification to wait for), nothing else.
[ "$(diff "$entry" "$autostart" | grep '^[<>]' | sort)" = "$(printf '%s\n' '< Exec=/usr/bin/tremora' \
  '< StartupNotify=true' '> Exec=/usr/bin/tremora --background' '> StartupNotify=false' \
  '> X-GNOME-Autostart-enabled=true')" ] ||
  fail "autostart entry differs from the menu entry: $(diff "$entry" "$autostart")"
[ ! -e "$root/etc" ] || fail "installing enabled something under /etc"

# Icons: one per size directory of the hicolor theme (each listed in its
# index.theme, each PNG exactly that size) and the scalable SVG.
theme="$root/usr/share/icons/hicolor"
listed=$(sed -n 's/^Directories=//p' /usr/share/icons/hicolor/index.theme | tr ',' '\n')
expected_sizes="16 22 24 32 48 64 128 256 512"
found=$(cd "$theme" && find . -type f | sed 's|^\./||' | sort)
wanted=$( (for size in $expected_sizes; do echo "${size}x${size}/apps/$id.png"; done; echo "scalable/apps/$id.svg") | sort)
[ "$found" = "$wanted" ] || fail "icon files:
$found
expected:
$wanted"
for size in $expected_sizes; do
  grep -qx "${size}x${size}/apps" <<<"$listed" || fail "hicolor has no ${size}x${size}/apps directory"
  png="$theme/${size}x${size}/apps/$id.png"
  [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] || fail "$png is $(identify -format '%m %wx%h' "$png")"
done
grep -qx "scalable/apps" <<<"$listed" || fail "hicolor has no scalable/apps directory"
grep -q '<svg' "$theme/scalable/apps/$id.svg" || fail "the scalable icon is not an SVG"

# A prefix with a space: Exec is quoted as the format asks and still valid.
install_into "$WORK/spaced" "/opt/Tremora apps"
check_entry "$WORK/spaced/opt/Tremora apps/share/applications/$id.desktop"
exec_line=$(entry_value "$WORK/spaced/opt/Tremora apps/share/applications/$id.desktop" Exec)
[ "$exec_line" = '"/opt/Tremora apps/bin/tremora"' ] || fail "Exec under a spaced prefix is $exec_line"

# The installed (stripped) program starts its packed page; its window's
# WM_CLASS (instance and class) and GTK application id are the entry's
# StartupWMClass and file name.
export TREMORA_TEST_SCENARIO=smoke
start_app "$root/usr/bin/tremora" "${OFFLINE_ENDPOINTS[@]}"
wait_for 120 "the page-started line" log_has '[startup-test] {"stage":"page-started","scenario":"smoke"}'
wait_for 30 "the window" has_window
window=$(app_window)
props=$(xprop -id "$window" WM_CLASS _GTK_APPLICATION_ID _NET_WM_ICON | cut -c1-200)
wm_class="$(entry_value "$entry" StartupWMClass)"
grep -qxF "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" <<<"$props" || fail "window properties: $props"
grep -qxF "_GTK_APPLICATION_ID(UTF8_STRING) = \"$id\"" <<<"$props" || fail "window properties: $props"
grep -q '^_NET_WM_ICON(CARDINAL) = ' <<<"$props" || fail "the window has no icon: $props"

# WebKit loaded the installed modules into the web process: they are found
# beside bin/, so the installed program gives memory back after a storm and
# lays out its first screen without searching for missing fonts.
modules="$root/usr/lib/tremora/web-process"
[ -f "$modules/allocator-trim.so" ] || fail "no web process module in $modules"
web_pid=$(web_process)
[ -n "$web_pid" ] || fail "no web process under the application"
for module in "$modules"/*.so; do
  grep -qF "$module" "/proc/$web_pid/maps" || fail "the web process did not load $module"
done

stop_app || fail "SIGTERM ended the application with status $?"
echo "install: ok"
