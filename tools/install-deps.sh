#!/usr/bin/env bash
# Installs the Debian packages one kind of work on Vireel needs; does nothing when all are present.
# usage: tools/install-deps.sh [--check] [play|test|bench|asan|deb|server|server-test|web]...   (default: play)
# The web set also installs the pinned npm packages of tests/web (puppeteer-core) when missing.
# --check installs nothing: it names what is missing on stderr and exits 1 when anything is.
set -eu
check=no
if [ "${1:-}" = --check ]; then check=yes; shift; fi

# One row a set: what it is for, then its packages. Every set beyond play also builds the game.
# SDL_ttf, HarfBuzz, FreeType, fontconfig and the two fonts are for building: the glyph atlas is
# rasterised and shaped with them. PipeWire, its PulseAudio server, wireplumber and a session bus
# are for the sound benchmarks' SOUND_SERVER=pipewire.
declare -A sets=(
  [play]="cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libharfbuzz-dev libfreetype-dev libsdl2-mixer-dev libpulse-dev libpng-dev zlib1g-dev libfontconfig-dev libvorbis-dev libcurl4-openssl-dev nlohmann-json3-dev gettext fonts-kouzan-mouhitsu fonts-ipafont-gothic fonts-comic-neue"
  [test]="libgtest-dev libgmock-dev xvfb xdotool xauth x11-apps x11-utils python3 openbox pulseaudio pulseaudio-utils desktop-file-utils appstream man-db dpkg-dev file"
  [bench]="libbenchmark-dev xvfb xdotool xauth x11-apps python3 openbox pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon valgrind gweled crack-attack"
  [asan]="clang libclang-rt-14-dev"
  [deb]="dpkg-dev file"
  [server]="libmicrohttpd-dev libbrotli-dev zlib1g-dev libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev libicu-dev"
  [server-test]="postgresql wrk python3"
  [web]="emscripten nodejs npm chromium python3"
)

wanted=("${sets[play]}")
for name in "${@:-play}"; do
  [ "$name" = play ] && continue
  [ -n "${sets[$name]+x}" ] || { echo "install-deps: unknown set '$name'" >&2; exit 2; }
  wanted+=("${sets[$name]}")
done

# Without dpkg nothing can be told apart: a check leaves it to the build.
if [ $check = yes ] && ! command -v dpkg-query >/dev/null; then
  echo "install-deps: no dpkg-query here, so what is missing cannot be told" >&2
  exit 0
fi

missing=()
for p in ${wanted[*]}; do
  # npm comes with some builds of node (NodeSource's) that Debian's own npm would conflict with.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done

# The browser tests drive Chromium through puppeteer-core, pinned in tests/web/package-lock.json.
install_npm_packages() {
  local here
  here=$(cd "$(dirname "$0")/.." && pwd)
  [ -d "$here/tests/web/node_modules/puppeteer-core" ] && return 0
  (cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
}

if [ $check = yes ]; then
  case " $* " in *" web "*) [ -d "$(dirname "$0")/../tests/web/node_modules/puppeteer-core" ] || missing+=("puppeteer-core (npm)") ;; esac
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "install-deps: missing for ${*:-play}: ${missing[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -eq 0 ]; then
  case " $* " in *" web "*) install_npm_packages ;; esac
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another install on the machine instead of failing on dpkg's lock.
wait_lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $wait_lock update -qq
$sudo apt-get $wait_lock install -y -qq --no-install-recommends "${missing[@]}"
case " $* " in *" web "*) install_npm_packages ;; esac
