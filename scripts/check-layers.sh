#!/usr/bin/env bash
# Checks that every include in src/ points to the file's own folder or to a
# folder below it, and that no include uses a relative path. A subfolder
# (model/calmet/, one per model format) counts as its folder, except that it
# includes from no other subfolder of it: the formats stand beside each other.
# Prints each offending line; exits 1 when there is one.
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
    else
      # The subfolders of the file's own folder and of the include's.
      from_sub=$(sed -nE "s#^$dir/([^/]+)/.*#\1#p" <<<"$file")
      to_sub=$(sed -nE "s#^$dir/([^/]+)/.*#\1#p" <<<"$target")
      if [[ -n "$from_sub" && -n "$to_sub" && "$from_sub" != "$to_sub" ]]; then
        echo "src/$file:$line: $dir/$from_sub/ includes from $dir/$to_sub/, a subfolder beside it: \"$target\""
        bad=1
      fi
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "$dir" || true)
done
exit $bad
