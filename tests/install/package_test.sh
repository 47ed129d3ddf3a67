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
for need in fonts-ipafont-gothic fonts-ipafont-mincho libqt6widgets6 libcairo2 libfontconfig1; do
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

# Waits until the program started as $ppid_ shows its main window.
wait_for_main_window() {
  for _ in $(seq 100); do
    if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"ZELV"'; then return 0; fi
    kill -0 "$ppid_" 2>/dev/null || { echo "program ended early:"; cat "$work/zelv.log"; return 1; }
    sleep 0.1
  done
  echo "no ZELV window within 10 s"; cat "$work/zelv.log"; return 1
}
stop_program() { kill "$ppid_" 2>/dev/null; wait "$ppid_" 2>/dev/null || true; ppid_=""; }

mkdir -p "$work/home"
HOME="$work/home" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$root/usr/bin/zelv" \
  >"$work/zelv.log" 2>&1 &
ppid_=$!
wait_for_main_window
echo "installed program shows its main window"
stop_program

# Started the way a file manager's "Open with" starts it: the desktop entry's Exec line with the
# file for %f. The program lands in its start dialog for that file.
printf 'テスト\r\n' >"$work/opened with.txt"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.zelv.Zelv.desktop")
[ "$exec_line" = "zelv %f" ] || { echo "unexpected Exec line: $exec_line"; exit 1; }
HOME="$work/home" DISPLAY="$display" QT_QPA_PLATFORM=xcb PATH="$root/usr/bin:$PATH" \
  zelv "$work/opened with.txt" >"$work/zelv.log" 2>&1 &
ppid_=$!
for _ in $(seq 100); do
  DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"下記テキストの処理を選択して下さい。"' && break
  kill -0 "$ppid_" 2>/dev/null || { echo "program ended early:"; cat "$work/zelv.log"; exit 1; }
  sleep 0.1
done
DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"下記テキストの処理を選択して下さい。"' ||
  { echo "no start dialog for the opened file"; exit 1; }
echo "opened through the desktop entry's command, the program shows its start dialog"
stop_program

# A user who cannot write the program folder (a system-wide install) still gets settings that
# persist: Zelv.dat goes to ~/.config/Zelv/, and the program folder stays as installed.
rm -f "$root/usr/lib/zelv/Zelv.dat"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  user_home="$work/userhome"
  mkdir -p "$user_home" && chown 65534:65534 "$user_home"
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$user_home" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$root/usr/bin/zelv" \
    >"$work/zelv.log" 2>&1 &
  ppid_=$!
  wait_for_main_window
  stop_program
  test -f "$user_home/.config/Zelv/Zelv.dat" || { echo "no Zelv.dat for the user"; exit 1; }
  test ! -e "$root/usr/lib/zelv/Zelv.dat" || { echo "Zelv.dat written into the program folder"; exit 1; }
  echo "a user who cannot write the program folder keeps Zelv.dat in ~/.config/Zelv"
else
  echo "skipped the other-user check: needs root and setpriv"
fi
