#!/usr/bin/env bash
# Installs the Debian packages one kind of work on Vireel needs; does nothing when all are present.
# usage: tools/install-deps.sh [play|test|bench|asan|deb]...   (default: play)
set -eu

# One row a set: what it is for, then its packages. Every set beyond play also builds the game.
declare -A sets=(
  [play]="cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev zlib1g-dev libfontconfig-dev fonts-kouzan-mouhitsu fonts-ipafont-gothic"
  [test]="libgtest-dev libgmock-dev xvfb xdotool xauth x11-apps x11-utils python3 libvorbis-dev openbox desktop-file-utils appstream man-db dpkg-dev file"
  [bench]="libbenchmark-dev xvfb xdotool xauth x11-apps python3 openbox pulseaudio valgrind gweled crack-attack"
  [asan]="clang libclang-rt-14-dev"
  [deb]="dpkg-dev file"
)

wanted=("${sets[play]}")
for name in "${@:-play}"; do
  [ "$name" = play ] && continue
  [ -n "${sets[$name]+x}" ] || { echo "install-deps: unknown set '$name'" >&2; exit 2; }
  wanted+=("${sets[$name]}")
done

missing=()
for p in ${wanted[*]}; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another install on the machine instead of failing on dpkg's lock.
wait_lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $wait_lock update -qq
$sudo apt-get $wait_lock install -y -qq --no-install-recommends "${missing[@]}"
