#!/bin/bash
# cmake --install into a staging folder (DESTDIR): the three programs in
# the prefix's bin folder, runnable from there (the built-in tower's
# 2.082005, the figure of the fourteen-conductor program's own test case),
# and the Python module in its site folder.
# Usage: install.sh BUILD-DIR PYTHON-SITE-OR-EMPTY
set -u
build=$1
site=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /opt/egm > "$stage/log" 2>&1 || { cat "$stage/log"; exit 1; }
status=0
for program in egmshield egmshield-report egmshield-line; do
  if [ ! -x "$stage/opt/egm/bin/$program" ]; then
    echo "not installed: bin/$program"
    status=1
  fi
done
if [ -n "$site" ] && ! ls "$stage$site"/egmshield*.so > /dev/null 2>&1; then
  echo "not installed: the Python module in $site"
  status=1
fi
out=$(cd "$stage" && "$stage/opt/egm/bin/egmshield")
if [ "$out" != "2.082005" ]; then
  echo "installed egmshield printed \"$out\""
  status=1
fi
"$stage/opt/egm/bin/egmshield-report" --help > /dev/null || { echo "installed egmshield-report --help failed"; status=1; }
"$stage/opt/egm/bin/egmshield-line" --help > /dev/null || { echo "installed egmshield-line --help failed"; status=1; }
exit $status
