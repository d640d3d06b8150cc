# The rules of the JSON report's events, for jq.
#
#   valid        passes one event through, or stops with an error naming it
#                when a member is missing, unexpected or of the wrong type
#   well_ordered passes the array of a whole stream through, or stops when
#                starts and ends do not pair up (a subtest or sub-benchmark
#                starts and ends inside its parent), an event names a
#                routine that is not running, or the header or the verdict
#                is out of place; a test that pauses is set aside until it
#                continues
#   normalised   one event with what varies from run to run replaced: the
#                seconds, ns/op, CPU ns/op and MB/s by 0, the processor's
#                name by CPU and a listed file by its base name

def fail($why): error("\($why): \(tojson)");
def check(condition; $why): if condition then . else fail($why) end;
def whole: type == "number" and . >= 0 and floor == .;
def text: type == "string";

# The members that name the running routine: ["test","procs"],
# ["benchmark","procs"], or [] when there is none.
def routine_members:
  if has("test") and has("benchmark") then fail("both test and benchmark")
  elif has("test") or has("benchmark") then
    check((.test // .benchmark) | text; "name is not a string")
    | check((.procs | whole) and .procs >= 1; "bad procs")
    | [if has("test") then "test" else "benchmark" end, "procs"]
  else check(has("procs") | not; "procs without a name") | []
  end;

def members($required; $optional):
  check((keys_unsorted - ["action"] - $required - $optional) == [];
        "unexpected member")
  | check(($required - keys_unsorted) == []; "missing member");

def both_or_neither($a; $b): check(has($a) == has($b); "\($a) without \($b)");

def valid:
  check(type == "object"; "not an object")
  | check(.action | text; "no action")
  | if .action == "list" then
      check(has("procs") | not; "list with procs")
      | members([if has("test") then "test" else "benchmark" end,
                "file", "line", "labels"]; [])
      | check((.test // .benchmark) | text; "name is not a string")
      | check((.file | text) and (.line | whole) and .line >= 1;
              "bad file or line")
      | check((.labels | type == "array") and (.labels | all(text));
              "bad labels")
    else routine_members as $routine
  | if .action == "start" then
      check($routine != []; "no routine") | members($routine; [])
    elif .action == "end" then
      check($routine != []; "no routine")
      | members($routine + ["outcome", "seconds"]; [])
      | check(.outcome == "pass" or .outcome == "fail" or .outcome == "skip";
              "bad outcome")
      | check(.seconds | type == "number" and . >= 0; "bad seconds")
    elif .action == "pause" or .action == "cont" then
      check($routine != [] and has("test"); "no test") | members($routine; [])
    elif .action == "output" then
      members($routine + ["output"]; []) | check(.output | text; "bad output")
    elif .action == "log" then
      check($routine != []; "no routine")
      | members($routine + ["message"]; ["file", "line"])
      | check(.message | text; "bad message")
      | both_or_neither("file"; "line") | both_or_neither("line"; "file")
      | check((has("file") | not) or ((.file | text) and (.line | whole)
              and .line >= 1); "bad file or line")
    elif .action == "result" then
      check(has("benchmark"); "not a benchmark")
      | members($routine + ["n", "ns_per_op"];
                ["cpu_ns_per_op", "bytes_per_op", "allocs_per_op", "mb_per_s",
                 "metrics", "build",
                 "instructions_per_op", "cycles_per_op", "branch_misses_per_op"])
      | check((.n | whole) and .n >= 1; "bad n")
      | check(.ns_per_op | type == "number" and . >= 0; "bad ns_per_op")
      | both_or_neither("bytes_per_op"; "allocs_per_op")
      | both_or_neither("allocs_per_op"; "bytes_per_op")
      | check((has("bytes_per_op") | not) or
              ((.bytes_per_op | whole) and (.allocs_per_op | whole));
              "bad memory figures")
      | check([.cpu_ns_per_op, .mb_per_s, .instructions_per_op, .cycles_per_op,
               .branch_misses_per_op] | all(. == null or type == "number");
              "bad throughput or counts")
      | both_or_neither("instructions_per_op"; "cycles_per_op")
      | both_or_neither("cycles_per_op"; "branch_misses_per_op")
      | check((has("metrics") | not) or (.metrics | type == "object" and
              ([.[]] | all(type == "number")) and length > 0); "bad metrics")
      | check((has("build") | not) or (.build | type == "object" and
              keys == ["assertions", "optimised"] and .optimised == false and
              (.assertions | type == "boolean")); "bad build")
    elif .action == "header" then
      check($routine == []; "header names a routine")
      | members(["os", "arch"]; ["pkg", "cpu"])
      | check([.os, .arch, .pkg // "", .cpu // ""] | all(text); "not text")
    elif .action == "verdict" then
      check($routine == []; "verdict names a routine")
      | members(["outcome", "seconds"]; [])
      | check(.outcome == "pass" or .outcome == "fail"; "bad outcome")
      | check(.seconds | type == "number" and . >= 0; "bad seconds")
    else fail("unknown action")
    end end;

def well_ordered:
  . as $events
  | reduce range(0; length) as $i ({running: [], paused: [], header: false,
                                    benchmarks: false};
      $events[$i] as $e
      | ($e | {kind: (if has("test") then "test" elif has("benchmark")
                      then "benchmark" else null end),
               name: (.test // .benchmark), procs}) as $named
      | if $e.action == "verdict" then
          (if $i != ($events | length) - 1 then $e | fail("verdict not last")
           elif .running != [] or .paused != [] then
             $e | fail("verdict while running")
           else . end)
        elif $e.action == "header" then
          (if .header or .benchmarks then $e | fail("header out of place")
           else .header = true end)
        elif $e.action == "start" then
          (if .running != [] and
              (.running[-1] as $parent | $named.kind != $parent.kind or
               ($named.name | startswith($parent.name + "/") | not))
           then $e | fail("start of what is not a child of the running")
           elif $named.kind == "benchmark" and (.header | not) then
             $e | fail("benchmark before the header")
           else .running += [$named]
             | .benchmarks = (.benchmarks or $named.kind == "benchmark") end)
        elif $e.action == "end" then
          (if .running == [] or .running[-1] != $named then
             $e | fail("end of what is not the innermost running")
           else .running |= .[:-1] end)
        elif $e.action == "pause" then
          (if (.running | index([$named])) == null then
             $e | fail("pause of what is not running")
           else .running -= [$named] | .paused += [$named] end)
        elif $e.action == "cont" then
          (if (.paused | index([$named])) == null then
             $e | fail("cont of what is not paused")
           else .paused -= [$named] | .running += [$named] end)
        elif $e.action == "list" then .
        elif $named.kind == null and $e.action == "output" then
          (if .running != [] then $e | fail("output of nobody while running")
           else . end)
        elif (.running | index([$named])) == null then
          $e | fail("names what is not running")
        else . end)
  | $events;

def normalised:
  (if has("seconds") then .seconds = 0 else . end)
  | (if has("ns_per_op") then .ns_per_op = 0 else . end)
  | (if has("cpu_ns_per_op") then .cpu_ns_per_op = 0 else . end)
  | (if has("mb_per_s") then .mb_per_s = 0 else . end)
  | (if has("cpu") then .cpu = "CPU" else . end)
  | (if .action == "list" then .file |= sub("^.*/"; "") else . end);
