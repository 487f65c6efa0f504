#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: a machine that has them all is left alone (no apt run at all).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-private-dev libqt6svg6 qt6-image-formats-plugins
  zlib1g-dev libjpeg62-turbo libsodium-dev
  firebird-dev firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libpoppler-qt6-dev poppler-utils libqpdf-dev libxlsxwriter-dev libcurl4-openssl-dev
  fonts-liberation fonts-crosextra-carlito
  libgtest-dev libgmock-dev googletest openssl
  clang-14 libclang-rt-14-dev
  xvfb xauth x11-apps imagemagick dbus-daemon
  cups printer-driver-cups-pdf ghostscript python3-aiosmtpd xdg-utils
  python3-openpyxl python3-pil libreoffice-calc-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # The Firebird server is started by the tests that need it, with their own
  # configuration; the package must not start it as a system service.
  guard=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d > /dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    guard=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if [ -n "$guard" ]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi
fi
