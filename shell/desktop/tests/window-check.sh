#!/usr/bin/env bash
# Runs inside an X server (xvfb-run): window-check.sh KIRAV_SH WORK_FOLDER SCREENSHOT
set -euo pipefail
bin="$1" work="$2" shot="$3"
export GSETTINGS_BACKEND=memory
fail() { echo "window check: $*" >&2; exit 1; }

# A stand-in for the desktop's browser and mail program: records what open_url hands it.
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$work/opener.sh" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened.txt"
OPENER
chmod +x "$work/opener.sh"
cat >"$XDG_DATA_HOME/applications/kirav-test-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=kirav test opener
Exec=$work/opener.sh %u
MimeType=x-scheme-handler/https;x-scheme-handler/mailto;
NoDisplay=true
DESKTOP
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<MIME
[Default Applications]
x-scheme-handler/https=kirav-test-opener.desktop
x-scheme-handler/mailto=kirav-test-opener.desktop
MIME

# 1. The self-test exits 0 only after the deep link was served, the page answered through the
#    bridge, a frame was painted and every attempt to leave the packaged origin was refused.
out="$(timeout 60 "$bin" --self-test 2>"$work/self-test.err")" || { cat "$work/self-test.err" >&2; fail "self-test failed"; }
echo "$out"
grep -q '^self-test: ok' <<<"$out" || fail "self-test did not report ok"

# 2. The window itself.
timeout 60 "$bin" --measure --lifetime 50 >"$work/window.out" 2>"$work/window.err" &
pid=$!
stop() { kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
trap stop EXIT
for _ in $(seq 1 200); do
  grep -q '^first-frame ' "$work/window.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/window.err" >&2; fail "kirav-sh ended before its first frame"; }
  sleep 0.1
done
grep -q '^first-frame ' "$work/window.out" || fail "no frame painted within 20 s"

wid="$(xdotool search --onlyvisible --name '^kirav\.sh$' | head -n1 || true)"
[ -n "$wid" ] || fail "no visible window titled kirav.sh"
title="$(xdotool getwindowname "$wid")"
[ "$title" = "kirav.sh" ] || fail "window title is '$title'"

size() { xwininfo -id "$wid" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'; }
read -r w h <<<"$(size)"
echo "window $wid: ${w}x${h}"
[ "$w" -eq 1280 ] && [ "$h" -eq 800 ] || fail "window is ${w}x${h}, not 1280x800"

sleep 0.5
import -window root "$shot"
echo "screenshot: $shot"

# 3. It cannot be made smaller than 390x640.
xdotool windowsize "$wid" 100 100
sleep 0.5
read -r w h <<<"$(size)"
echo "after asking for 100x100: ${w}x${h}"
[ "$w" -ge 390 ] && [ "$h" -ge 640 ] || fail "window shrank to ${w}x${h}"
xdotool windowsize "$wid" 500 700
sleep 0.5
read -r w h <<<"$(size)"
[ "$w" -eq 500 ] && [ "$h" -eq 700 ] || fail "window did not resize to 500x700 (${w}x${h})"

# 4. A crashed web process: the page is loaded again and paints again.
webpid=""
for p in $(ps -eo pid=,comm= | awk '$2 ~ /^WebKitWebProces/ {print $1}'); do
  a="$p"
  while [ "$a" -gt 1 ]; do
    a="$(awk '{print $4}' "/proc/$a/stat" 2>/dev/null || echo 1)"
    if [ "$a" = "$pid" ]; then webpid="$p"; break; fi
  done
done
[ -n "$webpid" ] || fail "no web process under kirav-sh"
kill -KILL "$webpid"
for _ in $(seq 1 100); do
  [ "$(grep -c '^first-frame ' "$work/window.out")" -ge 2 ] && break
  sleep 0.1
done
[ "$(grep -c '^first-frame ' "$work/window.out")" -ge 2 ] || fail "the page was not loaded again after its web process crashed"
grep -q 'the web process ended (crashed)' "$work/window.err" || fail "the crash was not reported"
echo "after a web process crash: the page was loaded and painted again"

stop
trap - EXIT

# 5. A report saved through the native dialog: the page asks for a destination, a second
#    request while the dialog shows is "busy", the user types a path, the bytes arrive as a raw
#    body with the ticket, and the ticket is used up.
saved="$work/saved"
mkdir -p "$saved"
# An older file of that name: the dialog asks before replacing it, and the write replaces it whole.
echo "an older report" >"$saved/Asha-1990-05-17-kundali.pdf"
timeout 60 "$bin" --self-test-save >"$work/save.out" 2>"$work/save.err" &
pid=$!
trap stop EXIT
dialog=""
for _ in $(seq 1 150); do
  dialog="$(xdotool search --onlyvisible --name '^Save report$' 2>/dev/null | head -n1 || true)"
  [ -n "$dialog" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$dialog" ] || { cat "$work/save.out" "$work/save.err" >&2; fail "no save dialog"; }
import -window root "${shot%.png}-save-dialog.png"
windows_before="$(xdotool search --onlyvisible --name '' 2>/dev/null | sort || true)"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$saved/Asha-1990-05-17-kundali.pdf"
sleep 0.3
xdotool key Return
confirm=""
for _ in $(seq 1 100); do
  confirm="$(comm -13 <(echo "$windows_before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort) | head -n1 || true)"
  [ -n "$confirm" ] && break
  sleep 0.1
done
[ -n "$confirm" ] || fail "no confirmation before replacing the older file"
grep -q '^an older report$' "$saved/Asha-1990-05-17-kundali.pdf" || fail "the older file changed before the user confirmed"
import -window root "${shot%.png}-replace-confirmation.png"
xdotool windowfocus --sync "$confirm"
xdotool key alt+r
wait "$pid" || { cat "$work/save.out" "$work/save.err" >&2; fail "the save self-test failed"; }
trap - EXIT
cat "$work/save.out"
grep -q '^self-test: ok.*report saved' "$work/save.out" || fail "the save self-test did not report the save"
head -c 5 "$saved/Asha-1990-05-17-kundali.pdf" | grep -q '^%PDF-' || fail "the saved file is not the PDF"
[ "$(ls -A "$saved")" = "Asha-1990-05-17-kundali.pdf" ] || fail "the save left other files: $(ls -A "$saved")"

# 6. Driven through WebDriver: a deep link, the core's answer on the page, a refused navigation,
#    and open_url.
timeout 90 /usr/bin/python3 "$(dirname "$0")/webdriver-check.py" "$bin" || fail "the WebDriver check failed"
# The accepted addresses reached the default handler, re-serialised; the refused ones never did.
for _ in $(seq 1 50); do [ "$(wc -l <"$work/opened.txt" 2>/dev/null || echo 0)" -ge 2 ] && break; sleep 0.1; done
printf 'https://example.invalid/report?kind=kundali#top\nmailto:hello@example.invalid?subject=kirav.sh\n' |
  sort | diff - <(sort "$work/opened.txt" 2>/dev/null) || fail "open_url handed the system other addresses"

echo "window check: ok"
