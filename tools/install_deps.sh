#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing. The argument
# "bench" adds what the benchmarks need (`make bench`); any other argument is a package name
# installed too (`make fuzz` asks for clang).
set -euo pipefail

packages=(cmake ninja-build g++ make pkg-config ccache googletest libgtest-dev zlib1g-dev
          libsdl2-dev libssl-dev python3 libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
          glslang-tools spirv-tools spirv-cross libfaudio-dev)
for extra in "$@"; do
  case "$extra" in
    bench) packages+=(libbenchmark-dev liblua5.4-dev libtbb-dev libeigen3-dev libboost-dev libabsl-dev libcereal-dev libbullet-dev libglm-dev
                      libassimp-dev libimath-dev libfcl-dev libccd-dev libjemalloc-dev libstb-dev) ;;
    *) packages+=("$extra") ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
