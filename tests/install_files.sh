#!/usr/bin/env bash
# The files an installed game brings: the desktop entry and metainfo validate, both man pages
# render, every file of `cmake --install` is in the Debian package under /usr (which needs no
# font), and the icons have the sizes their folders name; the installed replay tool finds its pictures;
# a build configured with other install folders puts every file in its folder, every program in its bindir.
# Arguments: build-dir repo-dir.
set -u
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
WORK=$(mktemp -d /tmp/vireel-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
APP_ID=io.github.vireel.Vireel

cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null || fail "cmake --install failed"
cd "$WORK/prefix" || fail "nothing installed"

desktop-file-validate "share/applications/$APP_ID.desktop" || fail "desktop entry"
appstreamcli validate --no-net "share/metainfo/$APP_ID.metainfo.xml" >"$WORK/as" 2>&1 || { cat "$WORK/as"; fail "metainfo"; }
# The server's page is there when the server was built.
pages="man6/vireel.6 man6/vireel-replay.6"
[ -f share/man/man8/vireel-server.8 ] && pages="$pages man8/vireel-server.8"
for page in $pages; do
  out=$(MANWIDTH=80 man -l "share/man/$page" 2>&1 >/dev/null) || fail "man -l $page"
  [ -z "$out" ] || fail "man -l $page warns: $out"
  MANWIDTH=80 man -l "share/man/$page" 2>/dev/null | grep -q '^NAME' || fail "$page renders no NAME"
done
for size in 16 32 48 64 128 256; do
  icon="share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [ "$(file -b "$icon" | grep -o '[0-9]* x [0-9]*')" = "$size x $size" ] || fail "$icon is not $size x $size"
done

# The installed replay tool draws with the installed pictures from any folder.
mkdir "$WORK/elsewhere"
(cd "$WORK/elsewhere" && "$WORK/prefix/bin/vireel-replay" render "$REPO/tests/golden/wander_game.replay" frame.png --frame 400 2>"$WORK/render.err") ||
  fail "the installed render failed: $(cat "$WORK/render.err")"
[ -s "$WORK/render.err" ] && fail "the installed render warned: $(cat "$WORK/render.err")"
rm -rf "$WORK/elsewhere"

# Every folder comes from GNUInstallDirs: a build configured with other folders installs the same
# files, each moved to its folder, every program in the one bindir. Only the install rules are
# configured there; they install the programs built here (which look for each other where this
# build put them, so they are not run).
OTHER="$WORK/other"
server=OFF
grep -q '^VIREEL_SERVER_BUILT:INTERNAL=1' "$BUILD/CMakeCache.txt" && server=ON
cmake -S "$REPO" -B "$OTHER/build" -DBUILD_TESTING=OFF -DVIREEL_SERVER=$server -DCMAKE_INSTALL_BINDIR=games \
  -DCMAKE_INSTALL_LIBEXECDIR=lib -DCMAKE_INSTALL_DATAROOTDIR=data >"$WORK/other.log" 2>&1 ||
  { cat "$WORK/other.log"; fail "configuring with other install folders failed"; }
for program in bin/* libexec/vireel/*; do
  cp "$BUILD/$(basename "$program")" "$OTHER/build/" || fail "$program is not a program of the build"
done
cmake --install "$OTHER/build" --prefix "$OTHER/prefix" >/dev/null || fail "cmake --install with other folders failed"
find . -type f -o -type l | sed 's|^\./bin/|./games/|; s|^\./libexec/|./lib/|; s|^\./share/|./data/|' | sort >"$WORK/moved"
(cd "$OTHER/prefix" && find . -type f -o -type l | sort) >"$WORK/other-installed"
diff "$WORK/moved" "$WORK/other-installed" || fail "a file is not where its install folder says (left: expected)"
for program in bin/*; do
  [ -x "$OTHER/prefix/games/$(basename "$program")" ] || fail "$(basename "$program") is not in the bindir games/"
done
rm -rf "$OTHER"

# The package holds exactly what the install does, under /usr.
(cd "$BUILD" && cpack -G DEB -B "$WORK/package" >/dev/null) || fail "cpack failed"
deb=$(ls "$WORK"/package/vireel_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package made"
find . -type f -o -type l | sed 's|^\./|./usr/|' | sort >"$WORK/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$WORK/packaged"
diff "$WORK/installed" "$WORK/packaged" || fail "the package and the install differ"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL2"
# Text comes from the glyph atlas built into the game: no font library or font package at run time.
dpkg-deb -f "$deb" Depends | grep -E 'ttf|fontconfig|fonts-' && fail "the package depends on fonts"
echo "install_files: ok ($(wc -l <"$WORK/packaged") files)"
