#!/usr/bin/env bash
# Makes the menu icons in data/icons from the game's own picture: a square
# crop of docs/screenshot.png (a frame the run command rendered) around the
# globe of land with the goal blob in front, scaled to each icon size.
# The icons are committed; run this again only when the picture changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for size in 256 48; do
  mkdir -p "$root/data/icons/${size}x${size}"
  convert "$root/docs/screenshot.png" -crop 400x400+110+130 +repage \
    -resize "${size}x${size}" -strip "PNG24:$root/data/icons/${size}x${size}/quarrow.png"
done
