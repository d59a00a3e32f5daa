#!/usr/bin/env bash
# Installs whatever the build and the tests need and is missing on this machine.
# Safe to run repeatedly: it asks apt only for packages that are not installed yet
# and runs `npm ci` only when package-lock.json changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libboost1.81-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev libsqlite3-dev libssl-dev
  libbrotli-dev libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev webkit2gtk-driver
  xvfb xauth dbus python3 python3-dbusmock xdg-utils libglib2.0-bin curl minisign
  clang libclang-rt-14-dev clang-format
  chromium nodejs npm
  fonts-noto-cjk fonts-dejavu-core
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from outside Debian on developer machines; only ask apt when absent.
if command -v node >/dev/null 2>&1; then
  filtered=(); for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done; missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  stamp=node_modules/.korvel-lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
    npm ci --no-audit --no-fund
    cp package-lock.json "$stamp"
  fi
fi
