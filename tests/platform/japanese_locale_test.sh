#!/usr/bin/env bash
# Starts the program in a Japanese locale, where the system lists the IPA fonts by their
# localized names ("IPAゴシック"): with the fonts installed it must not report them missing.
set -euo pipefail
: "${ZELV_BINARY_DIR:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# The program runs until it is ended; two seconds are long past the start-up check.
status=0
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 \
  QT_QPA_PLATFORM=offscreen CUPS_SERVER="$work/no-cups.sock" \
  timeout 2 "$ZELV_BINARY_DIR/zelv" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 124 ] || { echo "the program ended by itself ($status):"; cat "$work/out"; exit 1; }
if grep -q "fonts missing" "$work/out"; then
  echo "installed fonts reported missing in a Japanese locale:"; cat "$work/out"; exit 1
fi
echo ok
