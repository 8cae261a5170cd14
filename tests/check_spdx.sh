#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file of the project names its license in an SPDX line near
# its top. Data (fixtures, fuzz corpora), license texts and Markdown are
# exempt. Usage: check_spdx.sh SOURCE_DIR
set -eu
root=$1
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list=$(git ls-files)
else
  list=$(find . -type f ! -path './.git/*' ! -path './build*' | sed 's|^\./||')
fi
missing=0
for f in $list; do
  case "$f" in
    tests/fixtures/*|fuzz/corpus/*|LICENSES/*|LICENSE|*.md|.gitignore) continue ;;
    *.c|*.h|*.cpp|*.map|*.sh|*.py|*.cmake|*.in|*CMakeLists.txt|.ci/run) ;;
    *) continue ;;
  esac
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: \(LGPL-2.1-or-later\|GPL-2.0-or-later\)'; then
    echo "no SPDX line: $f" >&2
    missing=$((missing + 1))
  fi
done
if [ "$missing" -ne 0 ]; then
  echo "$missing source files lack an SPDX-License-Identifier line" >&2
  exit 1
fi
echo "every source file names its license"
