#!/bin/bash
# cmake --install into a prefix: the three programs in the prefix's bin
# folder, runnable from there (the built-in tower's 2.082005, the figure of
# the fourteen-conductor program's own test case), the Python module in its
# site folder, importable from there, and nothing installed outside the
# prefix (install_manifest.txt lists every file installed).
# Usage: install.sh BUILD-DIR site=EGMSHIELD_PYTHON_SITE|"" PYTHON
#   "site=" (unset): the module is to land in the prefix's
#   lib/python3/dist-packages; "site=/a/folder": there, installed under a
#   staging folder (DESTDIR) so that the test never writes into the system;
#   "": no module is built.
set -u
build=$1
python=${3:-}
site=${2#site=}
if [ -n "$2" ] && [ -z "$site" ]; then
  site=lib/python3/dist-packages
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
if [ "${site#/}" != "$site" ]; then
  DESTDIR=$prefix/stage cmake --install "$build" --prefix /opt/egm > "$prefix/log" 2>&1 ||
    { cat "$prefix/log"; exit 1; }
  bin=$prefix/stage/opt/egm/bin
  module=$prefix/stage$site
  root=$prefix/stage
else
  cmake --install "$build" --prefix "$prefix" > "$prefix/log" 2>&1 || { cat "$prefix/log"; exit 1; }
  bin=$prefix/bin
  module=$prefix/$site
  root=$prefix
fi
# The manifest names the files as installed, without DESTDIR: under a
# staging folder each must be found beneath it, else beneath the prefix.
# (Its last line has no newline.)
while IFS= read -r file || [ -n "$file" ]; do
  if [ "$root" = "$prefix" ]; then
    case "$file" in
      "$prefix"/*) ;;
      *) echo "installed outside the prefix: $file"; status=1 ;;
    esac
  elif [ ! -e "$root$file" ]; then
    echo "installed outside the staging folder: $file"
    status=1
  fi
done < "$build/install_manifest.txt"
for program in egmshield egmshield-report egmshield-line; do
  if [ ! -x "$bin/$program" ]; then
    echo "not installed: bin/$program"
    status=1
  fi
done
if [ -n "$site" ]; then
  if ! ls "$module"/egmshield*.so > /dev/null 2>&1; then
    echo "not installed: the Python module in $module"
    status=1
  elif ! (cd "$prefix" && PYTHONPATH=$module "$python" -c "import egmshield" > /dev/null 2>&1); then
    echo "the installed Python module does not import from $module"
    status=1
  fi
fi
out=$(cd "$prefix" && "$bin/egmshield")
if [ "$out" != "2.082005" ]; then
  echo "installed egmshield printed \"$out\""
  status=1
fi
"$bin/egmshield-report" --help > /dev/null || { echo "installed egmshield-report --help failed"; status=1; }
"$bin/egmshield-line" --help > /dev/null || { echo "installed egmshield-line --help failed"; status=1; }
exit $status
