#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and starts the installed program
# under a private X server until its main window "ZELV" is up. Also validates the desktop entry
# and the AppStream file that the package ships.
set -euo pipefail
: "${ZELV_SOURCE_DIR:?}" "${ZELV_BINARY_DIR:?}"
work=$(mktemp -d)
xpid=""; ppid_=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$ZELV_BINARY_DIR/CPackConfig.cmake" -B "$work/pkg" >/dev/null
deb=$(ls "$work"/pkg/*.deb)
deps=$(dpkg-deb -f "$deb" Depends)
for need in fonts-ipafont-gothic fonts-ipafont-mincho libqt6widgets6; do
  grep -q "$need" <<<"$deps" || { echo "package does not depend on $need: $deps"; exit 1; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
test -x "$root/usr/lib/zelv/zelv"
test -f "$root/usr/lib/zelv/zelv.txt"
[ "$(readlink "$root/usr/bin/zelv")" = "../lib/zelv/zelv" ]
desktop-file-validate "$root/usr/share/applications/org.zelv.Zelv.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zelv.Zelv.metainfo.xml" >/dev/null

# A private X server; -displayfd tells us which display it took.
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/displayfd")"

mkdir -p "$work/home"
HOME="$work/home" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$root/usr/bin/zelv" \
  >"$work/zelv.log" 2>&1 &
ppid_=$!
for _ in $(seq 100); do
  if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"ZELV"'; then
    echo "installed program shows its main window"
    exit 0
  fi
  kill -0 "$ppid_" 2>/dev/null || { echo "program ended early:"; cat "$work/zelv.log"; exit 1; }
  sleep 0.1
done
echo "no ZELV window within 10 s"; cat "$work/zelv.log"; exit 1
