#!/usr/bin/env bash
# Installs what the checked build of CI needs beyond scripts/install-deps.sh:
# clang and its runtime libraries (the sanitizers and libFuzzer).
set -euo pipefail
need=()
if ! command -v clang++ >/dev/null 2>&1; then
  need+=(clang libclang-rt-dev)
else
  rt=$(clang++ --print-runtime-dir 2>/dev/null || true)
  major=$(clang++ -dumpversion | cut -d. -f1)
  ls "$rt"/libclang_rt.fuzzer*.a >/dev/null 2>&1 || need+=("libclang-rt-$major-dev")
fi
[ ${#need[@]} -eq 0 ] && exit 0
echo "Installing: ${need[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
else
  echo "Please install: ${need[*]}" >&2
  exit 1
fi
