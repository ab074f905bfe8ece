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
"$(dirname "$0")/apt-install.sh" ${need[@]+"${need[@]}"}
