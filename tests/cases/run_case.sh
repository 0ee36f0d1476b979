#!/usr/bin/env bash
# Runs one case folder through assay-host and compares every file of its
# expected/ folder with what the run produced, byte for byte.
#
#   run_case.sh ASSAY_HOST CASE_DIR WORK_ROOT
#
# The case is copied (without expected/) to WORK_ROOT/<name>; the runner's
# standard output goes to runner.out and its exit code to runner.rc there,
# so expected/ may hold those too. A file "args" in the case holds extra
# arguments for "assay-host run" (e.g. --runs 2; --no-check in a case whose
# files hold deliberate mistakes, so that the module, not the check that
# `run` makes first, meets them). A file "absent" in the case
# names, one a line, files the run must not leave in the case folder (e.g.
# newcrude.ebs). With UPDATE_EXPECTED=1 the files that expected/ lists are
# refreshed from the run instead.
set -u
host=$1 case_dir=$2 root=$3
name=$(basename "$case_dir")
work=$root/$name
rm -rf "$work" && mkdir -p "$work"
(cd "$case_dir" && tar --exclude=./expected --exclude=./args --exclude=./absent -cf - .) | (cd "$work" && tar -xf -)
args=()
[ -f "$case_dir/args" ] && read -r -a args < "$case_dir/args"
"$host" run "$work" "${args[@]}" > "$work/runner.out" 2> "$work/runner.err"
echo $? > "$work/runner.rc"
status=0
for want in "$case_dir"/expected/*; do
  f=$(basename "$want")
  got=$work/$f
  if [ "${UPDATE_EXPECTED:-0}" = 1 ]; then
    if [ -e "$got" ]; then cp "$got" "$want"; else echo "missing $f" >&2; status=1; fi
    continue
  fi
  if [ ! -e "$got" ]; then
    echo "FAIL $name: $f was not written" >&2; status=1
  elif ! cmp -s "$want" "$got"; then
    echo "FAIL $name: $f differs" >&2
    diff -a "$want" "$got" | head -n 40 >&2
    status=1
  fi
done
if [ -f "$case_dir/absent" ]; then
  while read -r f; do
    [ -z "$f" ] && continue
    if [ -e "$work/$f" ]; then echo "FAIL $name: $f was written" >&2; status=1; fi
  done < "$case_dir/absent"
fi
exit $status
