# The reading and running of one process-test case, for the runners that
# check what a program did with it (run_case.sh, json/json_case.sh).
#
# A case file holds a few settings, one a line, then the expected standard
# output and standard error, each after its marker line:
#
#   # args: -test.run='^TestA$' -test.v      (shell words; optional)
#   # env: TEST_SHARD_INDEX=1 XML_OUTPUT_FILE=  (shell words, each NAME=value
#                                               exported for the run; optional)
#   # status: 1                               (the exit status; 0 if absent)
#   # noise: keep                               (keep the noise warnings; see
#                                               case_drop_noise; "build"
#                                               keeps those that name a
#                                               benchmark's own build)
#   @@ stdout
#   ...
#   @@ stderr
#   ...
#   @@ junit                                (the JUnit file; optional, for
#   ...                                      junit/junit_case.sh)
#
# A runner sets `executable` and `case_file`, and optionally `extra_args`,
# arguments that go after the case's own, then sources this file. That
# gives it a scratch folder $work, removed on exit, with the expected streams
# in $work/expected.out and $work/expected.err (empty where the case has
# none), the expected JUnit file in $work/expected.junit, and the functions
# below. Each runner reads its own further settings
# with `setting` and compares the streams in its own way.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# setting NAME: the value of the case's first "# NAME: " line, or nothing.
setting() { sed -n "s/^# $1: //p" "$case_file" | head -n 1; }

eval "case_args=($(setting args))"
case_args+=(${extra_args+"${extra_args[@]}"})
eval "case_environment=($(setting env))"
case_status=$(setting status)

awk -v out="$work/expected.out" -v err="$work/expected.err" \
    -v junit="$work/expected.junit" '
  /^@@ stdout$/ { file = out; printf "" > out; next }
  /^@@ stderr$/ { file = err; printf "" > err; next }
  /^@@ junit$/  { file = junit; printf "" > junit; next }
  file != ""    { print > file }
' "$case_file"
touch "$work/expected.out" "$work/expected.err" "$work/expected.junit"

# case_run: runs the executable with the case's arguments and environment,
# argv[0] set to the executable's base name, standard input closed and
# standard error into $work/actual.err; standard output is the caller's.
case_run() {
  (for variable in "${case_environment[@]}"; do export "$variable"; done
   exec -a "$(basename "$executable")" "$executable" "${case_args[@]}") \
    <&- 2>"$work/actual.err"
}

# case_drop_noise FILE: deletes from FILE, a captured standard error, the
# warnings that timings may be noisy, unless the case says "noise: keep".
# They depend on the machine and the build (its load, its governors,
# sanitizers, the optimisation of the preset), not on what a case tests.
# "noise: build" keeps those that name a benchmark compiled without
# optimisation, for a suite whose units set their own.
case_drop_noise() {
  case $(setting noise) in
    keep) return 0 ;;
    build)
      sed -i -E '/^testing: warning: timings may be noisy: .+ was compiled without optimisation(, with assertions on)?$/!{/^testing: warning: timings may be noisy: /d}' "$1" ;;
    *) sed -i '/^testing: warning: timings may be noisy: /d' "$1" ;;
  esac
}

# case_diff STREAM EXPECTED ACTUAL: the differences as a unified diff labelled
# "expected stdSTREAM" and "actual stdSTREAM"; fails where there are any.
case_diff() {
  diff -u --label "expected std$1" --label "actual std$1" "$2" "$3"
}

# case_check_status STATUS: fails, and says so, unless STATUS is the one the
# case expects.
case_check_status() {
  [[ $1 == "${case_status:-0}" ]] && return 0
  echo "exit status: expected ${case_status:-0}, got $1"
  return 1
}
