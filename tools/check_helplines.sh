#!/usr/bin/env bash
# Warns about every helpline in assets/content/helplines.json whose number and hours the trust
# confirmed more than a year ago (or whose confirmed date cannot be read). A warning never fails
# the build: it is a reminder for the release checklist in README.md.
# Usage: tools/check_helplines.sh [FILE] [TODAY as YYYY-MM-DD]
set -uo pipefail
file=${1:-"$(dirname "$0")/../assets/content/helplines.json"}
today=${2:-$(date -u +%F)}
if ! oldest=$(date -u -d "$today -1 year" +%F 2>/dev/null); then
  echo "warning: helplines: cannot work out the date a year before $today" >&2
  exit 0
fi
if ! entries=$(jq -r '.[] | [(.name // "?"), (.confirmed // "")] | @tsv' "$file" 2>/dev/null); then
  echo "warning: helplines: $file cannot be read as a list of helplines" >&2
  exit 0
fi
while IFS=$'\t' read -r name confirmed; do
  [ -n "$name" ] || continue
  if ! [[ $confirmed =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]]; then
    echo "warning: helplines: \"$name\" has no readable confirmed date; the trust should confirm its number and hours" >&2
  elif [[ $confirmed < $oldest ]]; then
    echo "warning: helplines: \"$name\" was last confirmed on $confirmed, more than a year ago; the trust should confirm its number and hours before the next release" >&2
  fi
done <<<"$entries"
exit 0
