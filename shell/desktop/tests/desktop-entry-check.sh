#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate (hints allowed: Education;Science; is two main
# categories on purpose), names what the installed files are called, and the icon is one SVG.
set -euo pipefail
data="$1"
entry="$data/kirav-sh.desktop"
out="$(desktop-file-validate "$entry" 2>&1)" || { echo "$out"; exit 1; }
if grep -v ': hint: ' <<<"$out" | grep -q .; then
  echo "$out"
  exit 1
fi
for line in "Name=kirav.sh" "Exec=kirav-sh" "Icon=kirav-sh" "Categories=Education;Science;" "Type=Application"; do
  grep -qxF "$line" "$entry" || { echo "kirav-sh.desktop lacks $line"; exit 1; }
done
python3 - "$data/kirav-sh.svg" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
assert root.get("viewBox") == "0 0 48 48", root.get("viewBox")
PY
echo "desktop entry: ok"
