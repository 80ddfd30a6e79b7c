#!/usr/bin/env bash
# Installs the Debian packages the project needs; skips apt when all are present.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev
  zlib1g-dev libzip-dev
  default-jdk-headless ecj
  zip unzip perl time python3
  clang libclang-rt-14-dev
  qt6-base-dev fonts-liberation fonts-dejavu-core xvfb xauth libxcb1-dev
  nlohmann-json3-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
