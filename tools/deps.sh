#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Brivolen need, when missing.
set -euo pipefail
pkgs=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsndfile1-dev
  libsamplerate0-dev libcurl4-openssl-dev libsqlite3-dev libbox2d-dev libxml2-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libnotify-dev librsvg2-bin sox libsox-fmt-all espeak-ng
  lame fonts-roboto-unhinted xvfb xauth xdotool libcpp-httplib-dev libpq-dev postgresql libboost-dev
  libcairo2-dev libpango1.0-dev poppler-utils fonts-noto-color-emoji jq libpng-dev libhpdf-dev qpdf libsodium-dev
  gsettings-desktop-schemas libatk-bridge2.0-dev at-spi2-core dbus python3-pyatspi)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing; run as root or install them: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
fi
