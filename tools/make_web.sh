#!/usr/bin/env bash
# Lays out the browser build in OUT: the page, the game's script and wasm, its pictures and sounds,
# the web app's manifest and icons; then tools/web_layout.py names the files after their contents,
# lists them in files.json and in the service worker that keeps the whole build for offline play.
# usage: tools/make_web.sh BUILT_FOLDER SOURCE_FOLDER OUT
set -eu
built=$1 source=$2 out=$3
page=$(cd "$source/src/platform/web/page" && pwd)
assets=$(sed -n 's/^set(VIREEL_ASSET_FOLDER \([^ )]*\))$/\1/p' "$source/CMakeLists.txt")
[ -n "$assets" ] || { echo "make_web.sh: CMakeLists.txt names no asset folder" >&2; exit 1; }

rm -rf "$out.new"
mkdir -p "$out.new/$assets/sound" "$out.new/icons"
cp "$built/vireel.js" "$built/vireel.wasm" "$out.new/"
cp "$page/index.html" "$page/vireel_page.js" "$page/manifest.webmanifest" "$out.new/"
cp "$source/$assets"/*.png "$out.new/$assets/"
cp "$source/$assets"/sound/*.wav "$source/$assets"/sound/*.ogg "$out.new/$assets/sound/"
# The game's own icon: 32 for the tab, 192 and 512 (each pixel repeated) for the home screen.
cp "$source/dist/icons/32x32.png" "$out.new/icons/"
python3 "$source/tools/scale_icon.py" "$source/dist/icons/64x64.png" 3 "$out.new/icons/192x192.png"
python3 "$source/tools/scale_icon.py" "$source/dist/icons/256x256.png" 2 "$out.new/icons/512x512.png"
python3 "$source/tools/web_layout.py" "$out.new" "$page/service_worker.js" "$assets"
rm -rf "$out"
mv "$out.new" "$out"
