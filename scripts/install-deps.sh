#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test VUZAduda.
# With --bench also what bench/run needs: mawk and wc as yardsticks,
# /usr/bin/time for peak memory, strace for the share of the statistics,
# ncdump as the yardstick of the WRF reading.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ -f /usr/include/netcdf.h ] || need+=(libnetcdf-dev)
# GNU parallel: the test of the README's recipe for many runs.
command -v parallel >/dev/null 2>&1 || need+=(parallel)
if [ "${1:-}" = --bench ]; then
  command -v mawk >/dev/null 2>&1 || need+=(mawk)
  [ -x /usr/bin/time ] || need+=(time)
  command -v strace >/dev/null 2>&1 || need+=(strace)
  command -v ncdump >/dev/null 2>&1 || need+=(netcdf-bin)
fi
"$(dirname "$0")/apt-install.sh" ${need[@]+"${need[@]}"}
