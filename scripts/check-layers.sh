#!/usr/bin/env bash
# Checks that every include in src/ points to the file's own folder or to a
# folder below it, and that no include uses a relative path. Prints each
# offending line; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"
# What each folder may include, besides the standard library.
declare -A allowed=(
  [core]="core"
  [stats]="core stats"
  [model]="core stats model"
  [obs]="core stats model obs"
  [reports]="core stats model obs reports"
  [app]="core stats model obs reports app"
)
bad=0
for dir in */; do
  dir=${dir%/}
  if [ -z "${allowed[$dir]+x}" ]; then
    echo "src/$dir: a folder outside the layers"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$rest")
    top=${target%%/*}
    if [[ "$target" != */* || "$target" == ./* || "$target" == ../* ]]; then
      echo "src/$file:$line: include without its folder: \"$target\""
      bad=1
    elif [[ " ${allowed[$dir]} " != *" $top "* ]]; then
      echo "src/$file:$line: $dir/ includes from $top/, a layer above or beside it: \"$target\""
      bad=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "$dir" || true)
done
exit $bad
