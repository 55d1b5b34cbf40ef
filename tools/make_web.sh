#!/usr/bin/env bash
# Lays out the browser build in OUT: the page, the game's script and wasm, its pictures and sounds, and
# files.json, the files the page loads before the first frame (music is fetched after it).
# usage: tools/make_web.sh BUILT_FOLDER SOURCE_FOLDER OUT
set -eu
built=$1 source=$2 out=$3

rm -rf "$out.new"
mkdir -p "$out.new/Vireel_Data/sound"
cp "$built/vireel.js" "$built/vireel.wasm" "$out.new/"
cp "$source/src/platform/web/page/index.html" "$source/src/platform/web/page/vireel_page.js" "$out.new/"
cp "$source"/Vireel_Data/*.png "$out.new/Vireel_Data/"
cp "$source"/Vireel_Data/sound/*.wav "$source"/Vireel_Data/sound/*.ogg "$out.new/Vireel_Data/sound/"
(cd "$out.new" && find Vireel_Data -type f ! -name '*.ogg' | LC_ALL=C sort |
  python3 -c 'import json, sys; print(json.dumps([line.strip() for line in sys.stdin]))' > files.json)
rm -rf "$out"
mv "$out.new" "$out"
