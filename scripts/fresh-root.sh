#!/usr/bin/env bash
# Proves the README's commands where nothing else was installed: a throwaway
# Debian 12 root made by debootstrap (plus git, make and ca-certificates, as the
# README asks), this commit cloned into it, and the README's test command run
# there. Or, with `package`, the built Debian package installed into another
# fresh root and the installed program opened under Xvfb. Needs root; takes
# long (the whole suite from nothing); not part of `make test`.
#
#   scripts/fresh-root.sh test                      # make test in a fresh root
#   scripts/fresh-root.sh package [DEB]             # default: the .deb in build/cmake
#   KEEP_ROOT=1 scripts/fresh-root.sh ...           # leave the root for a look inside
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
mode=${1:-}
[ "$mode" = test ] || [ "$mode" = package ] || { sed -n '9,11p' "$0" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: run as root (debootstrap and chroot need it)" >&2; exit 1; }

results=$repo/build/test-results
mkdir -p "$results"
scripts/install-packages.sh debootstrap

# The Debian mirror this machine's own apt uses: the only package source there is.
mirror() {
  local uri
  uri=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n1 || true)
  [ -n "$uri" ] || uri=$(grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}' | grep -v security | head -n1 || true)
  [ -n "$uri" ] || { echo "fresh-root: no Debian mirror in this machine's apt sources" >&2; exit 1; }
  echo "$uri"
}

roots=()
cleanup() {
  local root
  for root in "${roots[@]}"; do
    for mount in dev/pts dev sys proc; do umount -l "$root/$mount" 2>/dev/null || true; done
    if [ -z "${KEEP_ROOT:-}" ]; then
      rm -rf --one-file-system "$root" "$root.debootstrap.log"
    else
      echo "fresh-root: kept $root"
    fi
  done
}
trap cleanup EXIT

# new_root INCLUDE: a fresh bookworm root with these extra packages, in $root.
# Not run in a subshell: cleanup must know every root it made.
new_root() {
  root=$(mktemp -d /var/tmp/tremora-root.XXXXXX)
  roots+=("$root")
  debootstrap --include="$1" bookworm "$root" "$(mirror)" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
  for mount in proc sys dev dev/pts; do mount --bind "/$mount" "$root/$mount"; done
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Where the network re-signs TLS (as the npm registry's answers are here), the
  # root's own certificates do not verify it: pass this machine's bundle in.
  if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
    cp "$NODE_EXTRA_CA_CERTS" "$root/etc/ssl/host-ca-bundle.crt"
    echo "fresh-root: passing this machine's certificate bundle in as NODE_EXTRA_CA_CERTS" >&2
  fi
}

# in_root ROOT COMMAND: runs COMMAND with bash in the root, with a bare environment
# (no locale, no Node settings of this machine) as a new machine would have.
in_root() {
  local root=$1
  shift
  local extra=()
  [ -f "$root/etc/ssl/host-ca-bundle.crt" ] && extra+=(NODE_EXTRA_CA_CERTS=/etc/ssl/host-ca-bundle.crt)
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    CI="${CI:-}" "${extra[@]}" bash -c "$*"
}

started=$SECONDS
case "$mode" in
  test)
    new_root git,make,ca-certificates
    git clone -q "$repo" "$root/root/tremora"
    git -C "$root/root/tremora" checkout -q "$(git rev-parse HEAD)"
    echo "fresh-root: make test in $root at $(git rev-parse --short HEAD)"
    status=0
    in_root "$root" 'cd /root/tremora && make test' 2>&1 | tee "$results/fresh-root-test.log" || status=$?
    echo "fresh-root: make test ended with status $status after $((SECONDS - started)) s"
    exit "$status"
    ;;
  package)
    deb=${2:-$(ls build/cmake/tremora_*_amd64.deb 2>/dev/null | head -n1)}
    [ -f "$deb" ] || { echo "fresh-root: no package; run make package first" >&2; exit 1; }
    new_root ca-certificates
    cp "$deb" "$root/root/"
    name=$(basename "$deb")
    # The package brings the program and what it needs; the display, the bus and
    # the window tools are only this check's.
    in_root "$root" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./root/$name \
      xvfb xauth xdotool imagemagick dbus-x11 >/root/install.log 2>&1 || { tail -n 30 /root/install.log; exit 1; }"
    in_root "$root" 'tremora --version'
    in_root "$root" 'export LANG=C.UTF-8; cd /root
      xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- sh -c "
        tremora >/root/app.log 2>&1 &
        for i in \$(seq 120); do w=\$(xdotool search --onlyvisible --name \"^Tremora\$\" 2>/dev/null | head -n1)
          [ -n \"\$w\" ] && break; sleep 0.5; done
        [ -n \"\$w\" ] || { echo no window; tail -n 20 /root/app.log; exit 1; }
        sleep 8; import -window root /root/window.png; echo window \$w"'
    cp "$root/root/window.png" "$results/fresh-root-package.png"
    echo "fresh-root: the installed program opened its window ($results/fresh-root-package.png) after $((SECONDS - started)) s"
    ;;
esac
