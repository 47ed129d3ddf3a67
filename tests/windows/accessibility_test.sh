#!/usr/bin/env bash
# What a screen reader hears of the main window, read through AT-SPI as Orca reads it: the
# program on a private X server and a private session bus with its own accessibility bus.
# Every control the user can reach with Tab has a name of its own (its caption, or its label
# as the "labelled by" relation), never only the text it holds.
set -euo pipefail
: "${ZELV_BINARY_DIR:?}"
work=$(mktemp -d)
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/displayfd")"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"

# Debian's own Python, which has the AT-SPI bindings (python3-pyatspi).
cat >"$work/read.py" <<'PY'
import sys, time
import pyatspi

def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "zelv":
                for window in app:
                    if window is not None and window.name == "ZELV":
                        return window
        time.sleep(0.1)
    sys.exit("no ZELV window on the accessibility bus")

def walk(node, out):
    for child in node:
        if child is None:
            continue
        out.append(child)
        walk(child, out)

def labels(acc):
    found = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            found += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return [name for name in found if name]

def spoken(acc):
    # A combo box is named by its text on Linux: its label comes as the relation.
    if acc.getRoleName() == "combo box":
        return (labels(acc) + [""])[0]
    value = ""
    try:
        value = acc.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    if acc.name and acc.name != value:
        return acc.name
    return (labels(acc) + [""])[0]

window = find_app()
controls = []
walk(window, controls)
failures = []
heard = []
for acc in controls:
    states = acc.getState()
    if not (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)):
        continue
    name = spoken(acc)
    role = acc.getRoleName()
    heard.append((role, name))
    # An editable combo box hands the focus to its field, which carries the name.
    if not name and role == "combo box" and any(
            c is not None and c.getRoleName() == "text" and spoken(c) for c in acc):
        continue
    if not name:
        failures.append(role)
for role, name in heard:
    print(f"{role}: {name}")
for want in [("text", "テキストファイル"), ("combo box", "用紙と向き"), ("text", "用紙と向き"),
             ("text", "左余白(mm)"), ("combo box", "行数調整"), ("push button", "ﾃｷｽﾄ選択"),
             ("radio button", "機種依存")]:
    if want not in heard:
        failures.append(f"no {want[0]} named {want[1]}")
if failures:
    sys.exit("unnamed or missing: " + ", ".join(failures))
PY

status=0
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"'"$work"'/atspi.log" 2>&1 &
  bus=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=ja_JP.UTF-8 \
    CUPS_SERVER="'"$work"'/no-cups.sock" "$ZELV_BINARY_DIR/zelv" >"'"$work"'/zelv.log" 2>&1 &
  zelv=$!
  /usr/bin/python3 "'"$work"'/read.py"; rc=$?
  kill $zelv $bus 2>/dev/null; wait $zelv $bus 2>/dev/null
  exit $rc
' || status=$?
[ "$status" -eq 0 ] || { echo "program log:"; cat "$work/zelv.log"; exit 1; }
echo "every control of the main window is named"
