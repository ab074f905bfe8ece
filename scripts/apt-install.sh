#!/usr/bin/env bash
# Installs the Debian packages named, with apt-get: directly as root,
# through sudo otherwise; says what to install when neither can.
set -euo pipefail
[ $# -eq 0 ] && exit 0
echo "Installing: $*"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
else
  echo "Please install: $*" >&2
  exit 1
fi
