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
for need in fonts-ipafont-gothic fonts-ipafont-mincho libqt6widgets6 libharfbuzz-subset0 libfontconfig1 libcups2; do
  grep -q "$need" <<<"$deps" || { echo "package does not depend on $need: $deps"; exit 1; }
done
# Every package once.
repeated=$(tr ',' '\n' <<<"$deps" | sed 's/(.*//; s/ //g' | sort | uniq -d)
[ -z "$repeated" ] || { echo "Depends names $repeated more than once: $deps"; exit 1; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
test -x "$root/usr/lib/zelv/zelv"
test -f "$root/usr/lib/zelv/zelv.txt"
[ "$(readlink "$root/usr/bin/zelv")" = "../lib/zelv/zelv" ]
# The programs without a window: zelv-print beside the program, the CUPS filter and its
# conversion where CUPS looks for them; neither links a widget library.
test -x "$root/usr/lib/zelv/zelv-print"
[ "$(readlink "$root/usr/bin/zelv-print")" = "../lib/zelv/zelv-print" ]
test -x "$root/usr/lib/cups/filter/zelvtopdf"
grep -q '^text/plain.*zelvtopdf' "$root/usr/share/cups/mime/zelv.convs"
for program in "$root/usr/lib/zelv/zelv-print" "$root/usr/lib/cups/filter/zelvtopdf"; do
  if objdump -p "$program" | grep -q 'NEEDED.*Widgets'; then echo "$program links widgets"; exit 1; fi
done
printf 'テスト\r\n' | iconv -f UTF-8 -t CP932 >"$work/cli.txt"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$work" \
  "$root/usr/bin/zelv-print" -o "$work/cli.pdf" "$work/cli.txt"
[ "$(pdfinfo "$work/cli.pdf" | sed -n 's/^Pages: *//p')" = 1 ] || { echo "zelv-print made no page"; exit 1; }
echo "zelv-print and zelvtopdf are installed and print without a display"
desktop-file-validate "$root/usr/share/applications/org.zelv.Zelv.desktop"
# The icon as SVG and, for desktops that take only bitmaps, as a 48 x 48 PNG.
test -f "$root/usr/share/icons/hicolor/scalable/apps/org.zelv.Zelv.svg"
file "$root/usr/share/icons/hicolor/48x48/apps/org.zelv.Zelv.png" | grep -q 'PNG image data, 48 x 48' ||
  { echo "no 48 x 48 PNG icon"; exit 1; }
# Pedantic: even a hint fails the test, not only an error.
metainfo="$root/usr/share/metainfo/org.zelv.zelv.metainfo.xml"
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
  { echo "$report"; exit 1; }
if grep -qE '^[EWIP]: ' <<<"$report"; then echo "$report"; exit 1; fi
appstreamcli validate-tree --pedantic --no-net "$root" >/dev/null
# Software centres show the README's pictures of the windows.
for picture in $(grep -o '(docs/[a-z-]*\.png)' "$ZELV_SOURCE_DIR/README.md" | tr -d '()' | sort -u); do
  grep -q "<image>https://zelv.org/$picture</image>" "$metainfo" ||
    { echo "AppStream lacks the screenshot $picture"; exit 1; }
done
echo "desktop entry and AppStream file validate (pedantic)"

# The version the program prints is the one the package and its release entry carry, and it is
# printed without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/zelv" --version)
[ "$version" = "zelv $(dpkg-deb -f "$deb" Version)" ] || { echo "--version printed: $version"; exit 1; }
grep -q "<release version=\"${version#zelv }\"" "$metainfo" ||
  { echo "no AppStream release entry for ${version#zelv }"; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/zelv" --help | grep -q '^Usage: zelv \[FILE\]'
echo "zelv --version and --help answer without a display: $version"

# zelv-print's manual page renders without a warning too.
man_warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
  "$root/usr/share/man/man1/zelv-print.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || { echo "zelv-print man page warnings: $man_warnings"; exit 1; }

# The manual pages render without a warning from groff: the English one in any locale, the C
# locale's plain ASCII too (nothing shows as "?"), the Japanese one in a Japanese locale.
man_page="$root/usr/share/man/man1/zelv.1.gz"
ja_page="$root/usr/share/man/ja/man1/zelv.1.gz"
for page in "$man_page" "$ja_page"; do
  man_warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$man_warnings" ] || { echo "man page warnings ($page): $man_warnings"; exit 1; }
done
rendered=$(LC_ALL=C LANG=C MANWIDTH=80 man -l "$man_page" 2>/dev/null)
for heading in NAME SYNOPSIS FILES ENVIRONMENT PRINTING Zelv.dat Zelv.ini zelv.txt; do
  grep -q "$heading" <<<"$rendered" || { echo "man page lacks $heading"; exit 1; }
done
# The English pages under LANG=C: the Japanese captions, which a plain ASCII terminal cannot
# show, read in English there; nothing is left of them as "?", empty quotes or parentheses. In
# UTF-8 they stand as the program shows them, with their meaning.
print_page="$root/usr/share/man/man1/zelv-print.1.gz"
# (no hyphenation or justification, lines joined: a caption may wrap)
flat() { man --nh --nj -l "$1" 2>/dev/null | tr -s ' \n' '  '; }
for page in "$man_page" "$print_page"; do
  rendered=$(LC_ALL=C LANG=C MANWIDTH=80 man -l "$page" 2>/dev/null)
  ! grep -q '?' <<<"$rendered" || { echo "$page under LANG=C shows:"; grep '?' <<<"$rendered"; exit 1; }
  vanished=$(grep -E '""|\( *[,)]|, *\)' <<<"$rendered" || true)
  [ -z "$vanished" ] || { echo "captions vanished from $page under LANG=C: $vanished"; exit 1; }
done
expect_captions() {
  local page=$1 locale=$2 text; shift 2
  text=$(LC_ALL=$locale LANG=$locale MANWIDTH=80 flat "$page")
  for caption in "$@"; do
    grep -qF -- "$caption" <<<"$text" ||
      { echo "$page under $locale lacks \"$caption\": $text"; exit 1; }
  done
}
expect_captions "$man_page" C '"PDF file"' 'Options -> Printer' 'The stop button (Stop)' \
  'Print settings...' 'Its captions are Japanese'
expect_captions "$print_page" C "the window's Print makes" 'MS Gothic, MS Mincho' \
  'Options -> Printer' 'Print settings' '"PDF file"'
expect_captions "$man_page" C.UTF-8 '"PDF ファイル" (PDF file)' 'ｵﾌﾟｼｮﾝ → プリンタ (Options → Printer)' \
  '(中止)' '印刷設定... (Print settings...)' '(部数, 1 to 999)'
expect_captions "$print_page" C.UTF-8 '印刷 (Print)' 'ＭＳ ゴシック, ＭＳ 明朝' '(機種依存)' '日本語'
rendered=$(LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 MANWIDTH=80 man -l "$ja_page" 2>&1)
for heading in 名前 書式 説明 ファイル 環境変数 印刷 Zelv.dat Zelv.ini zelv.txt; do
  grep -q "$heading" <<<"$rendered" || { echo "Japanese man page lacks $heading"; exit 1; }
done
test -f "$root/usr/share/doc/zelv/copyright"
zcat "$root/usr/share/doc/zelv/changelog.gz" | head -n1 | grep -q "^zelv (${version#zelv })"
echo "man page renders; copyright and changelog are in /usr/share/doc/zelv"

# lintian: no error and no warning (what it still says is information only).
lintian_report=$(lintian --allow-root --fail-on error,warning "$deb" 2>&1) ||
  { echo "lintian: $lintian_report"; exit 1; }
echo "lintian: no errors or warnings${lintian_report:+; remaining:
$lintian_report}"

# A private X server; -displayfd tells us which display it took. -noreset: without a window
# manager the server would reset when the program before the next one disconnects, and a
# program starting during the reset cannot connect.
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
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
# Even run by root, who could write there, the installed program keeps its settings in the
# user's folder and leaves its own folder as the package installed it.
test ! -e "$root/usr/lib/zelv/Zelv.dat" || { echo "Zelv.dat written beside the installed program"; exit 1; }
test -f "$work/home/.config/Zelv/Zelv.dat" || { echo "no Zelv.dat in the user's folder"; exit 1; }
# The window carries the program's icon (drawn from the SVG through the plugin the package
# depends on) and the class the desktop entry names.
main_id=$(DISPLAY="$display" xwininfo -root -tree | awk '/"ZELV"/ {print $1; exit}')
# The icon is set on the window just after it is mapped: give it a moment.
for _ in $(seq 20); do
  DISPLAY="$display" xprop -id "$main_id" _NET_WM_ICON | grep -q 'Icon (' && break
  sleep 0.1
done
DISPLAY="$display" xprop -id "$main_id" _NET_WM_ICON | grep -q 'Icon (' ||
  { echo "the main window has no icon"; exit 1; }
wm_class=$(DISPLAY="$display" xprop -id "$main_id" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/org.zelv.Zelv.desktop")
grep -q "\"$startup_class\"\$" <<<"$wm_class" || { echo "window class $wm_class"; exit 1; }
echo "the main window has the icon and the window class $startup_class"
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
