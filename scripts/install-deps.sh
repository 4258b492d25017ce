#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent; run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-websockets-dev qt6-pdf-dev
  qt6-image-formats-plugins qt6-translations-l10n
  libqt6opengl6-dev libgl-dev
  zlib1g-dev libpng-dev libzip-dev nlohmann-json3-dev libssl-dev libjpeg62-turbo-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-material-design-icons-iconfont
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64
  clang libclang-rt-14-dev lld-14
  postgresql-15 libpq-dev qt6-httpserver-dev openssl nginx
  poppler-utils xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
