#!/usr/bin/env bash
# What a test costs, side by side with the peers: generates the same shapes
# of suite for the harness and for each peer that is installed, builds them
# and prints a table of compile time, binary size and run time, with the
# ratio ours / peer for each.
#
#   bench/peer_cost.sh [--only SHAPE[,SHAPE...]]
#
# Shapes (all of them by default; SHAPES="a b" in the environment does the
# same as --only a,b):
#   header    the header and one empty test, compiled with g++ and clang at
#             -O0 and -O2
#   checks    $CHECKS comparison checks in one function, g++ and clang -O2
#   files     50 files of 50 tests of 10 checks each, one build of the whole
#             with make -j$JOBS
#   argparse  a parser's suite: 200 tests, 550 subtests
#   tests     $TESTS empty registered tests (in files of 500), in the
#             default, verbose and machine-readable report
#   loop      $LOOP passing checks in a loop
#   startup   one empty test
#   subtests  $SUBTESTS empty subtests, idle and with one busy loop per
#             processor
#   memory    a failing test that logs $LOG_ENTRIES entries of 1,000 bytes
#             (ours only)
#
# Compile time is the CPU time (user + system) of the compiler, or of the
# whole make; run time is the CPU time of the process, pinned to processor
# $CPU with taskset, except for the subtests, where it is the wall time,
# since on a loaded machine the time is spent waiting for a processor. Run
# times are the median of $ROUNDS rounds, the frameworks taking turns within
# a round in an order that rotates from round to round; the figure after
# "±" is half the range over the median. Each compile of the header shape is
# the median of $COMPILE_ROUNDS; the heavier builds are measured once, up to
# $JOBS of them at a time. A compiler that uses $COMPILE_TIMEOUT seconds of
# CPU time is stopped and shows as "timeout >Ns" (a bound on CPU time, not
# wall time, is the same for every framework on a loaded machine); the files
# shape and the suites that are run have $BUILD_TIMEOUT per compiler, a run
# $RUN_TIMEOUT of wall time.
#
# The suites link the harness the way a user's build would, through the
# pkg-config files of an installation: the release preset's build, or the
# build directory in $HARNESS_BUILD (built, as for an install), installed into
# a temporary prefix. The peers that provide no main function get one from a
# file of their own, compiled once and not counted, as the harness's own main
# is a library. The memory figure is the peak resident size of the process.
#
# Environment (defaults in brackets; time limits in whole seconds): CHECKS
# [500], TESTS ["2500 10000"], LOOP [10000000], SUBTESTS [500], LOG_ENTRIES
# [100000], ROUNDS [5], COMPILE_ROUNDS [3], COMPILE_TIMEOUT [300],
# BUILD_TIMEOUT [1200], RUN_TIMEOUT [120], JOBS [8], CPU [the last processor
# this process may use], CXX [g++], CLANGXX [clang++], RUN_FLAGS [-O2] for
# the suites that are run, FILES_FLAGS [-O2], HARNESS_BUILD, PEERS [every
# peer installed; "" for none].
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
generate=$root/bench/peer_cost_gen.sh

all_shapes="header checks files argparse tests loop startup subtests memory"
shapes=${SHAPES:-$all_shapes}
while (($#)); do
  case $1 in
    --only=*) shapes=${1#--only=} ;;
    --only) shapes=${2:?--only needs a list of shapes}; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "peer_cost.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
shapes=${shapes//,/ }
for shape in $shapes; do
  [[ " $all_shapes " == *" $shape "* ]] ||
    { echo "peer_cost.sh: no shape $shape; the shapes are: $all_shapes" >&2; exit 2; }
done
selected() { [[ " $shapes " == *" $1 "* ]]; }

CHECKS=${CHECKS:-500}
TESTS=${TESTS:-2500 10000}
LOOP=${LOOP:-10000000}
SUBTESTS=${SUBTESTS:-500}
LOG_ENTRIES=${LOG_ENTRIES:-100000}
ROUNDS=${ROUNDS:-5}
COMPILE_ROUNDS=${COMPILE_ROUNDS:-3}
COMPILE_TIMEOUT=${COMPILE_TIMEOUT:-300}
BUILD_TIMEOUT=${BUILD_TIMEOUT:-1200}
RUN_TIMEOUT=${RUN_TIMEOUT:-120}
JOBS=${JOBS:-8}
CXX=${CXX:-g++}
CLANGXX=${CLANGXX:-clang++}
RUN_FLAGS=${RUN_FLAGS:--O2}
FILES_FLAGS=${FILES_FLAGS:--O2}
CPU=${CPU:-$(awk '/^Cpus_allowed_list/ { n = split($2, a, /[-,]/); print a[n] }' /proc/self/status)}

# Each peer's label and the Debian package that provides it.
declare -A package=([peer-a]=libgtest-dev [peer-b]=doctest-dev [peer-c]=catch2)
all_peers="peer-a peer-b peer-c"

work=$(mktemp -d "${TMPDIR:-/tmp}/peer-cost.XXXXXX")
load_pids=()
# The builds that run side by side end with their shells, their compilers
# with peer_cost_measure.
cleanup() {
  local pid
  for pid in "${load_pids[@]}" $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
results=$work/results
: >"$results"

say() { echo "peer_cost $(date -u +%H:%M:%S): $*" >&2; }

# --- The harness, installed as a user would have it -------------------------

if [[ -z ${HARNESS_BUILD:-} ]]; then
  say "building the harness (release preset)"
  (cd "$root" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j"$JOBS" >/dev/null)
  HARNESS_BUILD=$root/build/release
fi
cmake --install "$HARNESS_BUILD" --prefix "$work/prefix" >/dev/null
pc_dir=$(dirname "$(find "$work/prefix" -name orvane-harness-main.pc | head -n 1)")
read -ra ours_cflags <<<"$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags orvane-harness-main)"
read -ra ours_libs <<<"$(PKG_CONFIG_PATH=$pc_dir pkg-config --libs orvane-harness-main)"

measure=$work/peer_cost_measure
"$CXX" -std=c++20 -O2 -Wall -Wextra -o "$measure" "$root/bench/peer_cost_measure.cpp"

# --- How each framework is compiled, linked and run -------------------------

# The object of a peer's main function for one compiler, built on first use.
main_object() {  # FRAMEWORK COMPILER
  local object=$work/main/$1-${2##*/}.o
  if [[ ! -e $object ]]; then
    "$generate" "$1" main "$work/main/$1" &&
      "$2" -std=c++20 -O2 -c "$work/main/$1/main.cpp" -o "$object.tmp" &&
      mv "$object.tmp" "$object"
  fi
  echo "$object"
}

compile_flags() {  # FRAMEWORK
  [[ $1 == ours ]] && echo "${ours_cflags[*]}"
  return 0
}

link_flags() {  # FRAMEWORK COMPILER
  case $1 in
    ours) echo "${ours_libs[*]}" ;;
    peer-a) echo "-lgtest_main -lgtest -pthread" ;;
    peer-b | peer-c) main_object "$1" "$2" ;;
  esac
}

# The report modes of the tests shape: default prints only failures and a
# summary, verbose a line per test, machine-readable a report for tools.
# peer-a's plain default already prints a line per test, so that is its
# verbose mode; peer-b and peer-c write XML where we write JSON.
mode_flags() {  # FRAMEWORK MODE
  case $1:$2 in
    ours:verbose) echo -test.v ;;
    ours:json) echo -test.v=json ;;
    peer-a:default) echo --gtest_brief=1 ;;
    peer-a:json) echo "--gtest_output=json:$work/report.json" ;;
    peer-b:verbose) echo --duration=true ;;
    peer-b:json) echo --reporters=xml ;;
    peer-c:verbose) echo --durations yes ;;
    peer-c:json) echo --reporter xml ;;
  esac
}

# A peer takes part when a suite of one test builds with it here.
peers=()
skipped=()
for peer in ${PEERS-$all_peers}; do
  [[ -n ${package[$peer]:-} ]] ||
    { echo "peer_cost.sh: no peer $peer in PEERS; the peers are: $all_peers" >&2; exit 2; }
  probe=$work/probe/$peer
  if "$generate" "$peer" one "$probe" && {
    read -ra link <<<"$(link_flags "$peer" "$CXX" 2>/dev/null)"
    "$CXX" -std=c++20 -o "$probe/test" "$probe/test.cpp" "${link[@]}"
  } >/dev/null 2>&1; then
    peers+=("$peer")
  else
    skipped+=("$peer")
  fi
done
frameworks=(ours "${peers[@]}")

# The peers' main objects, built before any builds run side by side.
for peer in "${peers[@]}"; do
  link_flags "$peer" "$CXX" >/dev/null
  if selected header || selected checks; then link_flags "$peer" "$CLANGXX" >/dev/null; fi
done

record() {  # SECTION ROW FRAMEWORK KIND VALUE [SPREAD]
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "${6:-}" >>"$results"
}

# Median and spread (half the range over the median, in percent).
stats() {  # VALUE...
  printf '%s\n' "$@" | sort -g | awk '
    { v[NR] = $1 }
    END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.9g %s\n", m, (NR > 1 && m > 0 ? sprintf("%.0f", (v[NR] - v[1]) / 2 / m * 100) : "")
    }'
}

# Generates SHAPE for each framework into $work/NAME/FRAMEWORK and prints the
# frameworks that have it; NAME.na lists the others.
generate_all() {  # NAME SHAPE [COUNT]
  local fw status
  : >"$work/$1.na"
  for fw in "${frameworks[@]}"; do
    status=0
    "$generate" "$fw" "$2" "$work/$1/$fw" ${3:+"$3"} || status=$?
    if ((status == 0)); then
      echo "$fw"
    elif ((status == 3)); then
      echo "$fw" >>"$work/$1.na"
    else
      return "$status"
    fi
  done
}

# Records the frameworks that have no form of NAME's shape as such in ROW.
mark_na() {  # NAME SECTION ROW
  local fw
  while read -r fw; do record "$2" "$3" "$fw" na -; done <"$work/$1.na"
}

# Turns one line of peer_cost_measure into a record of FIELD (cpu, wall or
# rss), or of its failure; prints the value, or nothing on a failure.
take() {  # SECTION ROW FRAMEWORK FIELD EXPECTED-STATUS LIMIT LINE
  local wall user sys rss status
  read -r wall user sys rss status <<<"$7"
  if [[ $status == timeout ]]; then
    record "$1" "$2" "$3" timeout "$6"
  elif [[ $status != "$5" ]]; then
    record "$1" "$2" "$3" error "${status:-none}"
  else
    case $4 in
      cpu) awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.6f\n", u + s }' ;;
      wall) echo "$wall" ;;
      rss) echo "$rss" ;;
    esac
  fi
}

# Runs `FUNCTION FRAMEWORK` ROUNDS times for each framework, taking turns,
# and records the median of FIELD. FUNCTION prints a peer_cost_measure line.
# A framework that fails or times out once is out of the remaining rounds.
alternate() {  # SECTION ROW ROUNDS FIELD EXPECTED LIMIT FUNCTION FRAMEWORK...
  local section=$1 row=$2 rounds=$3 field=$4 expected=$5 limit=$6 function=$7
  shift 7
  local fws=("$@") n=$# round i fw value median spread
  local -A values=() out=()
  for ((round = 0; round < rounds; ++round)); do
    for ((i = 0; i < n; ++i)); do
      fw=${fws[(i + round) % n]}
      [[ -n ${out[$fw]:-} ]] && continue
      value=$(take "$section" "$row" "$fw" "$field" "$expected" "$limit" "$("$function" "$fw")")
      if [[ -z $value ]]; then
        out[$fw]=1
      else
        values[$fw]+=" $value"
      fi
    done
  done
  for fw in "${fws[@]}"; do
    [[ -n ${out[$fw]:-} ]] && continue
    # shellcheck disable=SC2086 # the values are numbers
    read -r median spread < <(stats ${values[$fw]})
    record "$section" "$row" "$fw" ok "$median" "$spread"
  done
}

# Links the objects of DIR into DIR/test; DIR/link.ok says it did.
link_suite() {  # FRAMEWORK DIR COMPILER FLAGS
  local flags libs
  read -ra flags <<<"$4"
  read -ra libs <<<"$(link_flags "$1" "$3")"
  rm -f "$2/link.ok"
  "$3" -std=c++20 "${flags[@]}" -o "$2/test" "$2"/*.o "${libs[@]}" \
    2>>"$2/compile.log" && touch "$2/link.ok"
  return 0
}

# Compiles DIR/NAME.cpp to DIR/NAME.o, writing the compile's measure line to
# DIR/NAME.m.
compile_file() {  # FRAMEWORK SOURCE COMPILER FLAGS LIMIT
  local flags
  read -ra flags <<<"$(compile_flags "$1") $4"
  "$measure" -c "$5" -t $(($5 * 10)) -- "$3" -std=c++20 "${flags[@]}" \
    -c "$2" -o "${2%.cpp}.o" >"${2%.cpp}.m" 2>>"${2%/*}/compile.log"
}

# The measure lines of DIR's compiles as one: the times added, the largest
# peak, the first status that is not 0.
compiles() {  # DIR
  cat "$1"/*.m | awk '
    { wall += $1; user += $2; sys += $3; if ($4 > rss) rss = $4 }
    status == "" || status == "0" { status = $5 }
    END { printf "%f %f %f %d %s\n", wall, user, sys, rss, status }'
}

# Compiles each source of a suite, JOBS at a time across all suites.
build_pooled() {  # FRAMEWORK DIR COMPILER FLAGS LIMIT
  local source
  rm -f "$2"/*.m "$2"/*.o "$2/link.ok"
  for source in "$2"/*.cpp; do pooled compile_file "$1" "$source" "$3" "$4" "$5"; done
}

# Once its compiles are done: links a suite when they went well, and records
# their CPU time and the executable's size.
finish_build() {  # ROW FRAMEWORK DIR COMPILER FLAGS LIMIT
  local row=$1 fw=$2 dir=$3 line value
  line=$(compiles "$dir")
  value=$(take compile "$row" "$fw" cpu 0 "$6" "$line")
  [[ -n $value ]] || return 0
  record compile "$row" "$fw" ok "$value"
  link_suite "$fw" "$dir" "$4" "$5"
  if [[ -e $dir/link.ok ]]; then
    record size "$row" "$fw" ok "$(stat -c %s "$dir/test")"
  else
    record size "$row" "$fw" error "no executable"
    say "$fw: $row did not link: $(tail -n 3 "$dir/compile.log")"
  fi
}

# Runs a command in the background, at most JOBS at a time.
pooled() {
  while (($(jobs -rp | wc -l) >= JOBS)); do wait -n || true; done
  "$@" &
}

# --- The shapes -------------------------------------------------------------

compile_once() {  # FRAMEWORK; compiles $dir/FRAMEWORK/test.cpp with $cc $opt
  local cflags
  rm -f "$dir/$1/test.o"
  read -ra cflags <<<"$(compile_flags "$1") $opt"
  "$measure" -c "$COMPILE_TIMEOUT" -t $((COMPILE_TIMEOUT * 10)) -- \
    "$cc" -std=c++20 "${cflags[@]}" \
    -c "$dir/$1/test.cpp" -o "$dir/$1/test.o" 2>>"$dir/$1/compile.log"
}

shape_header() {
  local fws cc opt dir row fw
  mapfile -t fws < <(generate_all header one)
  for cc in "$CXX" "$CLANGXX"; do
    for opt in -O0 -O2; do
      row="1 empty test, ${cc##*/} $opt"
      dir=$work/header
      alternate compile "$row" "$COMPILE_ROUNDS" cpu 0 "$COMPILE_TIMEOUT" compile_once "${fws[@]}"
      for fw in "${fws[@]}"; do
        [[ -e $dir/$fw/test.o ]] || continue
        link_suite "$fw" "$dir/$fw" "$cc" "$opt"
        if [[ -e $dir/$fw/link.ok ]]; then
          record size "$row" "$fw" ok "$(stat -c %s "$dir/$fw/test")"
        else
          record size "$row" "$fw" error "no executable"
        fi
      done
    done
  done
}

shape_checks() {
  local fws cc fw
  mapfile -t fws < <(generate_all checks checks "$CHECKS")
  for cc in "$CLANGXX" "$CXX"; do
    for fw in "${fws[@]}"; do
      mkdir -p "$work/checks-${cc##*/}"
      cp -r "$work/checks/$fw" "$work/checks-${cc##*/}/$fw"
      build_pooled "$fw" "$work/checks-${cc##*/}/$fw" "$cc" -O2 "$COMPILE_TIMEOUT"
    done
  done
  wait
  for cc in "$CLANGXX" "$CXX"; do
    for fw in "${fws[@]}"; do
      finish_build "$CHECKS checks in one test, ${cc##*/} -O2" "$fw" \
        "$work/checks-${cc##*/}/$fw" "$cc" -O2 "$COMPILE_TIMEOUT"
    done
  done
}

shape_files() {
  local fws fw dir line value link cpu_row wall_row
  cpu_row="50 files x 50 tests x 10 checks, CPU"
  wall_row="50 files x 50 tests x 10 checks, wall, make -j$JOBS"
  mapfile -t fws < <(generate_all files files 50)
  for fw in "${fws[@]}"; do
    dir=$work/files/$fw
    cat >"$dir/Makefile" <<'EOF'
objects := $(patsubst %.cpp,%.o,$(wildcard *.cpp))
test: $(objects)
	$(CXX) $(CXXFLAGS) -o $@ $^ $(LDLIBS)
%.o: %.cpp
	$(CXX) $(CXXFLAGS) -c -o $@ $<
EOF
    link=$(link_flags "$fw" "$CXX")
    line=$("$measure" -c "$BUILD_TIMEOUT" -t $((BUILD_TIMEOUT * 10)) -- \
      make -C "$dir" -s -j"$JOBS" \
      CXX="$CXX" CXXFLAGS="-std=c++20 $FILES_FLAGS $(compile_flags "$fw")" LDLIBS="$link" \
      2>"$dir/build.log")
    value=$(take compile "$cpu_row" "$fw" cpu 0 "$BUILD_TIMEOUT" "$line")
    if [[ -n $value ]]; then
      record compile "$cpu_row" "$fw" ok "$value"
      record compile "$wall_row" "$fw" ok "$(take compile "$wall_row" "$fw" wall 0 - "$line")"
      record size "50 files x 50 tests x 10 checks" "$fw" ok "$(stat -c %s "$dir/test")"
    else
      record compile "$wall_row" "$fw" error -
      record size "50 files x 50 tests x 10 checks" "$fw" error "no executable"
    fi
  done
}

# The suites that are run are built first, all at once, then run.
prepare_run() {  # NAME SHAPE COUNT
  local fw
  generate_all "$1" "$2" "$3" >"$work/$1.frameworks"
  while read -r fw; do
    build_pooled "$fw" "$work/$1/$fw" "$CXX" "$RUN_FLAGS" "$BUILD_TIMEOUT"
  done <"$work/$1.frameworks"
}

# Records the builds of NAME under ROW; keeps in NAME.built the frameworks
# whose suite was built.
finish_run() {  # NAME ROW
  local fw
  : >"$work/$1.built"
  mark_na "$1" compile "$2"
  mark_na "$1" size "$2"
  while read -r fw; do
    finish_build "$2" "$fw" "$work/$1/$fw" "$CXX" "$RUN_FLAGS" "$BUILD_TIMEOUT"
    [[ -e $work/$1/$fw/link.ok ]] && echo "$fw" >>"$work/$1.built"
  done <"$work/$1.frameworks"
}

run_once() {  # FRAMEWORK; runs $work/$run_name/FRAMEWORK/test pinned
  local flags
  read -ra flags <<<"$(mode_flags "$1" "$run_mode")"
  taskset -c "$CPU" "$measure" -t "$RUN_TIMEOUT" -o "$work/$run_name/$1/out" -- \
    "$work/$run_name/$1/test" "${flags[@]}" 2>"$work/$run_name/$1/err"
}

run_shape() {  # NAME ROW FIELD EXPECTED [ROUNDS]
  local fws
  run_name=$1
  mark_na "$1" run "$2"
  mapfile -t fws <"$work/$1.built"
  ((${#fws[@]})) || return 0
  alternate run "$2" "${5:-$ROUNDS}" "$3" "$4" "$RUN_TIMEOUT" run_once "${fws[@]}"
}

start_load() {
  local i
  for ((i = 0; i < $(nproc); ++i)); do
    (while :; do :; done) &
    load_pids+=("$!")
  done
}

stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}

# --- The run -----------------------------------------------------------------

started=$(date -u '+%Y-%m-%d %H:%M:%S UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
say "frameworks: ${frameworks[*]}; shapes: $shapes"

selected header && { say "header"; shape_header; }
selected checks && { say "checks ($CHECKS)"; shape_checks; }
selected files && { say "files"; shape_files; }

# Each run shape: a name, the generator's shape and count, the row of its
# build.
built="${CXX##*/} $RUN_FLAGS"
run_shapes=()
selected argparse && run_shapes+=("argparse argparse - argparse, 200 tests + 550 subtests")
if selected tests; then
  for count in $TESTS; do run_shapes+=("tests$count tests $count $count tests"); done
fi
selected loop && run_shapes+=("loop loop $LOOP $LOOP checks in a loop")
selected startup && run_shapes+=("startup tests 1 1 empty test")
selected subtests && run_shapes+=("subtests subtests $SUBTESTS $SUBTESTS empty subtests")
selected memory && run_shapes+=("memory logs $LOG_ENTRIES log of $LOG_ENTRIES x 1000 bytes")
((${#run_shapes[@]})) && say "building the suites that are run"
for spec in "${run_shapes[@]}"; do
  read -r name shape count _ <<<"$spec"
  [[ $count == - ]] && count=
  prepare_run "$name" "$shape" "$count"
done
wait
for spec in "${run_shapes[@]}"; do
  read -r name _ _ row <<<"$spec"
  finish_run "$name" "run suite: $row ($built)"
done

run_mode=default
if selected argparse; then
  say "argparse"
  run_shape argparse "argparse, 200 tests + 550 subtests" cpu 0
fi
if selected tests; then
  for count in $TESTS; do
    say "$count tests"
    for run_mode in default verbose json; do
      run_shape "tests$count" "$count tests, $run_mode" cpu 0
    done
  done
  run_mode=default
fi
if selected loop; then
  say "loop"
  run_shape loop "$LOOP checks in a loop" cpu 0
fi
if selected startup; then
  say "startup"
  run_shape startup "start-up, 1 empty test" cpu 0 $((ROUNDS * 5))
fi
if selected subtests; then
  say "subtests"
  run_shape subtests "$SUBTESTS empty subtests, idle, wall" wall 0
  start_load
  run_shape subtests "$SUBTESTS empty subtests, loaded, wall" wall 0
  stop_load
  mark_na subtests within "subtests, loaded / idle"
fi
if selected memory; then
  say "memory"
  row="peak resident, failing test logging $((LOG_ENTRIES / 1000)) MB"
  mark_na memory memory "$row"
  mark_na memory within "peak resident / log size"
  while read -r fw; do
    value=$(take memory "$row" "$fw" rss 1 "$RUN_TIMEOUT" "$(taskset -c "$CPU" \
      "$measure" -t "$RUN_TIMEOUT" -- "$work/memory/$fw/test" 2>/dev/null)")
    [[ -n $value ]] || continue
    record memory "$row" "$fw" ok "$value"
    record within "peak resident / log size" "$fw" ok \
      "$(awk -v kib="$value" -v n="$LOG_ENTRIES" 'BEGIN { print kib * 1024 / (n * 1000) }')"
  done <"$work/memory.built"
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Loaded over idle, each framework against itself.
awk -F'\t' -v idle="$SUBTESTS empty subtests, idle, wall" \
  -v loaded="$SUBTESTS empty subtests, loaded, wall" '
  $4 == "ok" && $2 == idle { i[$3] = $5 }
  $4 == "ok" && $2 == loaded { l[$3] = $5 }
  END { for (fw in l) if (fw in i && i[fw] > 0) printf "within\tsubtests, loaded / idle\t%s\tok\t%.9g\t\n", fw, l[fw] / i[fw] }
' "$results" >"$work/within"
cat "$work/within" >>"$results"

# --- The table -----------------------------------------------------------------

echo "# peer_cost.sh, $started"
echo "# machine: $(nproc) processors, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo);" \
  "load average $load_before at the start, $load_after at the end"
echo "# harness: $(git -C "$root" log -1 --format='%h %cd' --date=short 2>/dev/null || echo "$HARNESS_BUILD")"
echo "# compilers: $("$CXX" --version | head -n 1); $("$CLANGXX" --version | head -n 1)"
for peer in "${peers[@]}"; do
  echo "# $peer: $(dpkg-query -W -f='${Version}' "${package[$peer]}" 2>/dev/null || echo installed)"
done
for peer in "${skipped[@]}"; do
  echo "# $peer: skipped, a suite of one test does not build with it here (Debian package ${package[$peer]})"
done
echo "# pinned to processor $CPU; run times: median of $ROUNDS rounds (start-up: $((ROUNDS * 5)))"

awk -F'\t' -v frameworks="${frameworks[*]}" '
  function fmt_time(v) {
    if (v >= 100) return sprintf("%.0f", v)
    if (v >= 10) return sprintf("%.1f", v)
    if (v >= 1) return sprintf("%.2f", v)
    if (v >= 0.1) return sprintf("%.3f", v)
    if (v >= 0.01) return sprintf("%.4f", v)
    return sprintf("%.5f", v)
  }
  function fmt(section, kind, v, spread) {
    if (kind == "na") return "n/a"
    if (kind == "none") return "-"
    if (kind == "timeout") return "timeout >" v "s"
    if (kind == "error") return "error " v
    if (section == "size" || section == "memory") return sprintf("%.0f KiB", v / (section == "size" ? 1024 : 1))
    if (section == "within") return sprintf("%.2fx", v)
    return fmt_time(v) (spread != "" ? " ±" spread "%" : "")
  }
  function ratio(ok, ov, pk, pv) {
    if (ok == "ok" && pk == "ok") return pv > 0 ? sprintf("%.2f", ov / pv) : "-"
    if (ok == "timeout" && pk == "ok") return sprintf(">%.2f", ov / pv)
    if (ok == "ok" && pk == "timeout") return sprintf("<%.2f", ov / pv)
    return "-"
  }
  BEGIN {
    n = split(frameworks, fw, " ")
    title["compile"] = "compile, CPU seconds"
    title["size"] = "executable size"
    title["run"] = "run, CPU seconds of the process (wall where the row says so)"
    title["memory"] = "memory"
    title["within"] = "each framework against itself"
  }
  {
    key = $1 SUBSEP $2
    if (!(key in seen)) { seen[key] = 1; rows[$1, ++nrows[$1]] = $2 }
    if (($1, $2, $3) in kind) next
    kind[$1, $2, $3] = $4; value[$1, $2, $3] = $5; spread[$1, $2, $3] = $6
  }
  END {
    split("compile size run memory within", sections, " ")
    for (s = 1; s <= 5; ++s) {
      section = sections[s]
      if (!nrows[section]) continue
      printf "\n## %s\n\n| shape |", title[section]
      for (f = 1; f <= n; ++f) printf " %s |", fw[f]
      if (section != "within") for (f = 2; f <= n; ++f) printf " ours/%s |", fw[f]
      printf "\n|---|"
      for (f = 1; f <= n; ++f) printf "---:|"
      if (section != "within") for (f = 2; f <= n; ++f) printf "---:|"
      printf "\n"
      for (r = 1; r <= nrows[section]; ++r) {
        row = rows[section, r]
        printf "| %s |", row
        for (f = 1; f <= n; ++f) {
          k = (section, row, fw[f]) in kind ? kind[section, row, fw[f]] : "none"
          printf " %s |", fmt(section, k, value[section, row, fw[f]], spread[section, row, fw[f]])
        }
        if (section != "within") {
          for (f = 2; f <= n; ++f) {
            printf " %s |", ratio(kind[section, row, "ours"], value[section, row, "ours"],
                                  kind[section, row, fw[f]], value[section, row, fw[f]])
          }
        }
        printf "\n"
      }
    }
  }
' "$results"
