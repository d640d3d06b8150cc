/*
 * Checks ParseCommandLine against argument lists with a known outcome, and Usage against the text
 * it has to print. The two large tables hold command lines that must parse and ones that must
 * fail; a loop over each sends its rows through Parse. For a row that parses, the row's function
 * edits a default Options and Describe turns both that and the result into text to compare; for
 * one that fails, the message itself is compared. Join labels a failure with the arguments that
 * led to it. The tests share only constant tables, so they can run alone or in any order.
 */
#include "flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "duration.h"
#include "quote.h"

namespace harness::detail {
namespace {

using Status = ParseResult::Status;
using Args = std::vector<const char*>;
using std::chrono::nanoseconds;

// Taking a vector lets a test write its arguments as a braced list, {} being an empty command
// line. The span made from it here points into the caller's vector, which outlives the call.
ParseResult Parse(const Args& args) { return ParseCommandLine(args); }

// Labels a failed check with its arguments. Each goes through Quote on its own, so that
// {"-test.run", "a b"} cannot be mistaken for three arguments. The separator depends on whether
// anything has been written yet, which keeps a space from the front.
std::string Join(const Args& args) {
  std::string out;
  for (const char* arg : args) {
    out += out.empty() ? "" : " ";
    out += Quote(arg);
  }
  return "args: " + out;
}

// Every option on one line, so that a failed comparison shows what differs.
std::string Describe(const Options& o) {
  // Booleans print as 0 or 1 here, since the stream is left without boolalpha.
  std::ostringstream out;
  // An optional that is not set prints as a bare none and one that is set goes through Quote, so a
  // pattern given empty differs from one not given. A BenchTime prints only the half that is_count
  // selects: {true, 100} reads 100x whatever its duration holds, and a count left over from an
  // earlier flag does not show once a duration is in force. The shuffle mode prints as its
  // enumerator's number, so seed 42 reads shuffle=2:42. An option takes part in the comparisons
  // only if it is written here.
  out << "run=" << (o.run ? Quote(*o.run) : "none") << " skip=" << Quote(o.skip)
      << " bench=" << Quote(o.bench) << " benchtime="
      << (o.benchtime.is_count ? std::to_string(o.benchtime.count) + "x"
                               : FormatDuration(o.benchtime.duration))
      << " benchmem=" << o.benchmem << " count=" << o.count
      << " cpu=" << Quote(o.cpu) << " cpuprofile=" << Quote(o.cpuprofile)
      << " v=" << o.verbose << " json=" << o.json
      << " failfast=" << o.failfast << " short=" << o.short_mode
      << " parallel=" << o.parallel
      << " shuffle=" << static_cast<int>(o.shuffle.mode) << ":"
      << o.shuffle.seed << " timeout=" << FormatDuration(o.timeout)
      << " list=" << (o.list ? Quote(*o.list) : "none") << " shard="
      << (o.shard ? std::to_string(o.shard->index) + "/" +
                        std::to_string(o.shard->total)
                  : "none")
      << " isolate=" << o.isolate << " procs=" << o.isolate_procs
      << " testtimeout=" << FormatDuration(o.test_timeout)
      << " memlimit=" << o.memory_limit << " child=" << Quote(o.child_token)
      << " forkserver=" << o.fork_server << " fuzz=" << Quote(o.fuzz)
      << " fuzztime="
      << (!o.fuzztime            ? "none"
          : o.fuzztime->is_count ? std::to_string(o.fuzztime->count) + "x"
                                 : FormatDuration(o.fuzztime->duration))
      << " fuzzminimizetime=" << FormatDuration(o.fuzzminimizetime)
      << " fuzzcachedir=" << Quote(o.fuzzcachedir)
      << " fuzzcorpus=" << Quote(o.fuzzcorpus)
      << " fuzzworker=" << Quote(o.fuzz_worker);
  return out.str();
}

// Works in two steps: literals pin the defaults of a bare Options, then an empty command line has
// to give the same. The literals are needed because the Accepted test starts its expectations from
// Options{} too, so a changed default would move both sides of a comparison there.
TEST(ParseCommandLineTest, Defaults) {
  Options o;
  EXPECT_FALSE(o.run.has_value());
  EXPECT_EQ(o.skip, "");
  EXPECT_EQ(o.bench, "");
  EXPECT_FALSE(o.benchtime.is_count);
  EXPECT_EQ(o.benchtime.duration, nanoseconds{1'000'000'000});
  EXPECT_FALSE(o.benchmem);
  EXPECT_EQ(o.count, 1u);
  EXPECT_EQ(o.cpu, "");
  EXPECT_FALSE(o.verbose);
  EXPECT_FALSE(o.json);
  EXPECT_FALSE(o.failfast);
  EXPECT_FALSE(o.short_mode);
  EXPECT_EQ(o.timeout, nanoseconds{0});
  EXPECT_FALSE(o.list.has_value());

  ParseResult result = Parse({});
  EXPECT_EQ(result.status, Status::kOk);
  EXPECT_EQ(result.error, "");
  // Options declares no operator==, so two of them are compared through their descriptions.
  EXPECT_EQ(Describe(result.options), Describe(o));
}

// A row states only what its arguments change. Its function edits an Options that holds the
// defaults, so an empty body claims that the arguments leave the defaults in place. The plain
// function pointer means that the lambdas in the table cannot capture anything.
struct AcceptCase {
  Args args;
  void (*want)(Options&);  // applied to the defaults
};

// Number rows sit at the edges of what is accepted. A leading 0 means octal for -test.count, so
// 017 is 1 * 8 + 7 = 15, while 0x1F is 1 * 16 + 15 = 31. For -test.memlimit, 64M is 64 << 20 =
// 67108864 bytes. Where a flag is repeated, the row wants the last value alone, so an earlier one
// must leave no trace: -test.v after -test.v=json has to clear json as well as set verbose.
const AcceptCase kAccepted[] = {
    // One dash or two; the value after '=' or as the next argument.
    {{"-test.run=Foo"}, [](Options& o) { o.run = "Foo"; }},
    {{"--test.run=Foo"}, [](Options& o) { o.run = "Foo"; }},
    {{"-test.run", "Foo"}, [](Options& o) { o.run = "Foo"; }},
    {{"--test.run", "Foo"}, [](Options& o) { o.run = "Foo"; }},
    {{"-test.run=a=b"}, [](Options& o) { o.run = "a=b"; }},
    {{"-test.run", "-test.v"}, [](Options& o) { o.run = "-test.v"; }},
    {{"-test.run", "--", "-test.v"},
     [](Options& o) {
       // -test.run is not boolean, so it takes the next argument whatever that looks like. The
       // "--" is therefore its value and does not end the flags, which is why the -test.v after it
       // still counts.
       o.run = "--";
       o.verbose = true;
     }},
    {{"-test.skip=Bar"}, [](Options& o) { o.skip = "Bar"; }},
    {{"-test.labels=slow&!net"}, [](Options& o) { o.labels = "slow&!net"; }},
    {{"-test.bench", "."}, [](Options& o) { o.bench = "."; }},
    {{"-test.cpu=1,2,4"}, [](Options& o) { o.cpu = "1,2,4"; }},
    {{"-test.cpu", " 1, x,"}, [](Options& o) { o.cpu = " 1, x,"; }},
    {{"-test.cpuprofile", "cpu.prof"},
     [](Options& o) { o.cpuprofile = "cpu.prof"; }},
    // A later occurrence wins, an empty value included.
    {{"-test.run=A", "-test.run=B"}, [](Options& o) { o.run = "B"; }},
    {{"-test.run=A", "-test.run="}, [](Options& o) { o.run = ""; }},
    {{"-test.count=3", "--test.count", "5"}, [](Options& o) { o.count = 5; }},
    {{"-test.benchtime=5x", "-test.benchtime=2s"},
     [](Options& o) { o.benchtime.duration = nanoseconds{2'000'000'000}; }},
    // Booleans given alone; they never take the next argument, which here
    // ends the flags.
    {{"-test.benchmem"}, [](Options& o) { o.benchmem = true; }},
    {{"--test.failfast"}, [](Options& o) { o.failfast = true; }},
    {{"-test.short"}, [](Options& o) { o.short_mode = true; }},
    {{"-test.parallel", "3"}, [](Options& o) { o.parallel = 3; }},
    // -test.shuffle: off, on or a signed 64-bit seed; the last one wins.
    {{"-test.shuffle=on"},
     [](Options& o) { o.shuffle.mode = ShuffleSetting::Mode::kOn; }},
    {{"-test.shuffle", "on", "-test.shuffle=off"}, [](Options&) {}},
    {{"-test.shuffle=-9223372036854775808"},
     [](Options& o) {
       // The lowest seed comes from numeric_limits because it cannot be written as a literal: the
       // minus sign is an operator, and 9223372036854775808 by itself does not fit a signed 64-bit
       // integer.
       o.shuffle = {ShuffleSetting::Mode::kSeed,
                    std::numeric_limits<std::int64_t>::min()};
     }},
    {{"-test.shuffle=42"},
     [](Options& o) {
       // A number alone implies kSeed, with no mode word before it.
       o.shuffle = {ShuffleSetting::Mode::kSeed, 42};
     }},
    {{"-test.benchmem", "false", "-test.v"},
     [](Options& o) { o.benchmem = true; }},
    {{"-test.benchmem", "-test.benchmem=0"}, [](Options&) {}},
    // -test.v and its two values.
    {{"-test.v"}, [](Options& o) { o.verbose = true; }},
    {{"--test.v"}, [](Options& o) { o.verbose = true; }},
    {{"-test.v=true"}, [](Options& o) { o.verbose = true; }},
    {{"-test.v", "-test.v=false"}, [](Options&) {}},
    // json selects the JSON report; a later -test.v undoes it.
    {{"-test.v=json"}, [](Options& o) { o.json = true; }},
    {{"--test.v=json"}, [](Options& o) { o.json = true; }},
    {{"-test.v=json", "-test.v"}, [](Options& o) { o.verbose = true; }},
    {{"-test.v", "-test.v=json"}, [](Options& o) { o.json = true; }},
    {{"-test.v=json", "-test.v=false"}, [](Options&) {}},
    {{"-test.v", "json"}, [](Options& o) { o.verbose = true; }},
    // -test.list takes a pattern; given empty, it is still given.
    {{"-test.list=Foo"}, [](Options& o) { o.list = "Foo"; }},
    {{"-test.list", "."}, [](Options& o) { o.list = "."; }},
    {{"--test.list="}, [](Options& o) { o.list = ""; }},
    {{"-test.list", "-test.v"}, [](Options& o) { o.list = "-test.v"; }},
    {{"-test.list=A", "-test.v=json", "-test.list=B"},
     [](Options& o) {
       // The -test.v=json between the two patterns is kept, while the second pattern replaces the
       // first.
       o.list = "B";
       o.json = true;
     }},
    // Shards: INDEX/TOTAL in decimal, the index below the total.
    {{"-test.shard=0/1"},
     [](Options& o) {
       // The smallest total there is. Indexes count from 0 and stay below the total, so a total of
       // 1 leaves 0 as the one valid index.
       o.shard = Shard{0, 1};
     }},
    {{"-test.shard", "2/3"},
     [](Options& o) {
       // With indexes counted from 0, this is the last of three shards; 3/3 is among the rejected
       // rows.
       o.shard = Shard{2, 3};
     }},
    {{"-test.shard=18446744073709551614/18446744073709551615"},
     [](Options& o) {
       // The total is 2^64 - 1, the largest unsigned 64-bit value, and the index is the highest
       // one below it. A total of 2^64 is rejected as not a number. The u suffix is there because
       // neither literal fits a signed 64-bit type.
       o.shard = Shard{18446744073709551614u, 18446744073709551615u};
     }},
    // Counts: decimal, base prefixes, the whole unsigned range.
    {{"-test.count=0"}, [](Options& o) { o.count = 0; }},
    {{"-test.count=7"}, [](Options& o) { o.count = 7; }},
    {{"-test.count=18446744073709551615"},
     [](Options& o) { o.count = 18446744073709551615u; }},
    {{"-test.count=0xffffffffffffffff"},
     [](Options& o) { o.count = 18446744073709551615u; }},
    {{"-test.count=0x1F"}, [](Options& o) { o.count = 31; }},
    {{"-test.count=0X1f"}, [](Options& o) { o.count = 31; }},
    {{"-test.count=0o17"}, [](Options& o) { o.count = 15; }},
    {{"-test.count=017"}, [](Options& o) { o.count = 15; }},
    {{"-test.count=00"}, [](Options& o) { o.count = 0; }},
    {{"-test.count=0b101"}, [](Options& o) { o.count = 5; }},
    // Benchmark times: counts and positive durations.
    {{"-test.benchtime=1x"},
     [](Options& o) { o.benchtime = {.is_count = true, .count = 1}; }},
    {{"-test.benchtime", "100x"},
     [](Options& o) { o.benchtime = {.is_count = true, .count = 100}; }},
    {{"-test.benchtime=9223372036854775807x"},
     [](Options& o) {
       // The count is signed, so 2^63 - 1 is its limit; one more, with the same x, is rejected as
       // an invalid count.
       o.benchtime = {.is_count = true, .count = 9223372036854775807};
     }},
    {{"-test.benchtime=1s"}, [](Options&) {}},
    {{"-test.benchtime=1m30s"},
     [](Options& o) { o.benchtime.duration = nanoseconds{90'000'000'000}; }},
    {{"-test.benchtime=1.5s"},
     [](Options& o) { o.benchtime.duration = nanoseconds{1'500'000'000}; }},
    {{"-test.benchtime=1ns"},
     [](Options& o) { o.benchtime.duration = nanoseconds{1}; }},
    // Timeouts: zero and negative values are kept, and mean none.
    {{"-test.timeout=10m"},
     [](Options& o) { o.timeout = nanoseconds{600'000'000'000}; }},
    {{"-test.timeout", "1h30m"},
     [](Options& o) { o.timeout = nanoseconds{5'400'000'000'000}; }},
    {{"-test.timeout=0"}, [](Options&) {}},
    {{"-test.timeout=-1s"},
     [](Options& o) { o.timeout = nanoseconds{-1'000'000'000}; }},
    // Isolation.
    {{"-test.isolate"}, [](Options& o) { o.isolate = true; }},
    {{"-test.procs=0"}, [](Options& o) { o.isolate_procs = 0; }},
    {{"-test.procs", "0x10"}, [](Options& o) { o.isolate_procs = 16; }},
    {{"-test.procs=2147483647"},
     [](Options& o) { o.isolate_procs = 2147483647; }},
    {{"-test.testtimeout=1m"},
     [](Options& o) { o.test_timeout = nanoseconds{60'000'000'000}; }},
    {{"-test.memlimit=64M"}, [](Options& o) { o.memory_limit = 64u << 20; }},
    {{"-test.memlimit", "0"}, [](Options&) {}},
    {{"-test.child=42.beef"}, [](Options& o) { o.child_token = "42.beef"; }},
    {{"-test.forkserver"}, [](Options& o) { o.fork_server = true; }},
    // Fuzzing.
    {{"-test.fuzz=^FuzzParse$"}, [](Options& o) { o.fuzz = "^FuzzParse$"; }},
    {{"-test.fuzztime=30s"},
     [](Options& o) {
       // The whole BenchTime is assigned because fuzztime is an optional that starts empty, unlike
       // benchtime, which has a value from the start. is_count keeps its default of false, which
       // makes the duration the half that counts.
       o.fuzztime = BenchTime{.duration = nanoseconds{30'000'000'000}};
     }},
    {{"-test.fuzztime", "1000x"},
     [](Options& o) {
       // The duration keeps its default of one second here, but is_count makes it irrelevant and
       // Describe leaves it out.
       o.fuzztime = BenchTime{.is_count = true, .count = 1000};
     }},
    {{"-test.fuzzminimizetime=1m30s"},
     [](Options& o) { o.fuzzminimizetime = nanoseconds{90'000'000'000}; }},
    {{"-test.fuzzminimizetime=0"},
     [](Options& o) { o.fuzzminimizetime = nanoseconds{0}; }},
    {{"-test.fuzzcachedir=/tmp/c d"},
     [](Options& o) { o.fuzzcachedir = "/tmp/c d"; }},
    {{"-test.fuzzcorpus", "corpus"},
     [](Options& o) { o.fuzzcorpus = "corpus"; }},
    {{"-test.fuzzworker=/tmp/w"}, [](Options& o) { o.fuzz_worker = "/tmp/w"; }},
    // A later flag overrides an earlier one, as an isolated run's children
    // rely on.
    {{"-test.run=A", "-test.timeout=1s", "-test.run=^B$", "-test.timeout=0"},
     [](Options& o) { o.run = "^B$"; }},
    // "--" ends the flags and is consumed.
    {{"--"}, [](Options&) {}},
    {{"-test.v", "--", "-test.run=X"}, [](Options& o) { o.verbose = true; }},
    {{"--", "-test.nope"}, [](Options&) {}},
    // The first argument that is not a flag ends them; what follows, however
    // wrong, is not looked at.
    {{"-test.v", "foo", "-test.run=X"}, [](Options& o) { o.verbose = true; }},
    {{"foo", "-test.nope", "---x"}, [](Options&) {}},
    {{"-", "-test.v"}, [](Options&) {}},
    {{"-test.run=A", "", "-test.v"}, [](Options& o) { o.run = "A"; }},
    {{"foo", "-h"}, [](Options&) {}},
    {{"--", "-help"}, [](Options&) {}},
};

// Runs the rows of kAccepted. A row passes when the status is kOk and the parsed options read the
// same as the defaults edited by the row's function.
TEST(ParseCommandLineTest, Accepted) {
  for (const AcceptCase& c : kAccepted) {
    // Made anew for each row, so that no row's edits carry over into the next.
    Options want;
    c.want(want);
    ParseResult result = Parse(c.args);
    // EXPECT rather than ASSERT lets the loop go on to the later rows after a failure. The
    // parser's own message is added because it says why a row that should parse did not.
    EXPECT_EQ(result.status, Status::kOk)
        << Join(c.args) << ": " << result.error;
    EXPECT_EQ(Describe(result.options), Describe(want)) << Join(c.args);
  }
}

// Pairs each flag of a small table with the twelve words a plain boolean takes, six for true and
// six for false. -test.v is not in the table because it has a stricter rule: it refuses 1, t and
// True, as kRejected shows.
TEST(ParseCommandLineTest, EveryTruthValueOfEveryBoolean) {
  struct Boolean {
    const char* name;
    // A pointer to member lets one loop read a different option for each flag.
    bool Options::*member;
  };
  // One name is written with two dashes, so that this form meets the same words.
  const Boolean kBooleans[] = {{"-test.benchmem", &Options::benchmem},
                               {"--test.failfast", &Options::failfast},
                               {"-test.short", &Options::short_mode}};
  // Case matters: these spellings are the accepted ones, and a mix such as tRUE is a parse error.
  const char* const kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  const char* const kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const Boolean& flag : kBooleans) {
    for (const char* word : kTrue) {
      // Builds, for example, -test.benchmem=TRUE. The string has to be a named variable, since
      // Parse is handed a pointer into it.
      std::string arg = std::string(flag.name) + "=" + word;
      ParseResult result = Parse({arg.c_str()});
      EXPECT_EQ(result.status, Status::kOk) << arg << ": " << result.error;
      EXPECT_TRUE(result.options.*flag.member) << arg;
    }
    for (const char* word : kFalse) {
      // Set first, so that false has to be stored rather than left alone.
      std::string arg = std::string(flag.name) + "=" + word;
      // The flag alone makes the option true, then the second argument has to turn it back to
      // false.
      ParseResult result = Parse({flag.name, arg.c_str()});
      EXPECT_EQ(result.status, Status::kOk) << arg << ": " << result.error;
      EXPECT_FALSE(result.options.*flag.member) << arg;
    }
  }
}

// The error is the whole message, compared character for character and without a line feed. A
// change to the parser's wording therefore needs the same change here.
struct RejectCase {
  Args args;
  std::string_view error;
};

// Messages name the flag with one dash even when it was given with two. The expected texts are
// mostly raw strings, so \xff there is four characters, the escaped form of the single byte in the
// argument, and \t likewise stands for a tab. Parsing stops at the first error: -test.nope before
// -h is an error, not a request for help. A malformed number and one too large can differ in
// message: for -test.count, 08 is a parse error because 8 is no octal digit, while 2^64 is out of
// range.
const RejectCase kRejected[] = {
    // Unknown flags, named without their value.
    {{"-test.nope"}, "flag provided but not defined: -test.nope"},
    {{"--test.nope=1"}, "flag provided but not defined: -test.nope"},
    {{"-v"}, "flag provided but not defined: -v"},
    {{"-test.v", "-run=x"}, "flag provided but not defined: -run"},
    {{"-test.nope", "-test.other"},
     "flag provided but not defined: -test.nope"},
    {{"-test.nope", "-h"}, "flag provided but not defined: -test.nope"},
    // Syntax, shown with the whole argument.
    {{"---x"}, "bad flag syntax: ---x"},
    {{"---"}, "bad flag syntax: ---"},
    {{"-=x"}, "bad flag syntax: -=x"},
    {{"--=x"}, "bad flag syntax: --=x"},
    {{"-="}, "bad flag syntax: -="},
    // A missing value at the end of the list.
    {{"-test.run"}, "flag needs an argument: -test.run"},
    {{"--test.count"}, "flag needs an argument: -test.count"},
    {{"-test.v", "-test.benchtime"}, "flag needs an argument: -test.benchtime"},
    {{"-test.timeout"}, "flag needs an argument: -test.timeout"},
    {{"-test.cpu"}, "flag needs an argument: -test.cpu"},
    {{"-test.list"}, "flag needs an argument: -test.list"},
    // Booleans.
    {{"-test.benchmem=yes"},
     R"(invalid boolean value "yes" for -test.benchmem: parse error)"},
    {{"-test.benchmem=2"},
     R"(invalid boolean value "2" for -test.benchmem: parse error)"},
    {{"--test.failfast=tRUE"},
     R"(invalid boolean value "tRUE" for -test.failfast: parse error)"},
    {{"-test.failfast="},
     R"(invalid boolean value "" for -test.failfast: parse error)"},
    {{"-test.benchmem=\xff"},
     R"(invalid boolean value "\xff" for -test.benchmem: parse error)"},
    // -test.v takes true and false only.
    {{"-test.v=1"},
     R"(invalid boolean value "1" for -test.v: invalid flag -test.v=1)"},
    {{"--test.v=True"},
     R"(invalid boolean value "True" for -test.v: invalid flag -test.v=True)"},
    {{"-test.v=t"},
     R"(invalid boolean value "t" for -test.v: invalid flag -test.v=t)"},
    {{"-test.v="},
     R"(invalid boolean value "" for -test.v: invalid flag -test.v=)"},
    {{"-test.v=JSON"},
     R"(invalid boolean value "JSON" for -test.v: invalid flag -test.v=JSON)"},
    {{"-test.v=json "},
     R"(invalid boolean value "json " for -test.v: invalid flag -test.v=json )"},
    {{"-test.parallel=0"},
     R"(invalid value "0" for flag -test.parallel: want a count of at least 1)"},
    {{"-test.parallel=2x"},
     R"(invalid value "2x" for flag -test.parallel: want a count of at least 1)"},
    // Shuffle orders.
    {{"-test.shuffle=ON"},
     R"(invalid value "ON" for flag -test.shuffle: want off, on or a seed (a 64-bit integer))"},
    {{"-test.shuffle="},
     R"(invalid value "" for flag -test.shuffle: want off, on or a seed (a 64-bit integer))"},
    {{"-test.shuffle=12x"},
     R"(invalid value "12x" for flag -test.shuffle: want off, on or a seed (a 64-bit integer))"},
    {{"-test.shuffle=9223372036854775808"},
     R"(invalid value "9223372036854775808" for flag -test.shuffle: want off, on or a seed (a 64-bit integer))"},
    {{"-test.shuffle"}, "flag needs an argument: -test.shuffle"},
    // Benchmark times.
    {{"-test.benchtime=0x"},
     R"(invalid value "0x" for flag -test.benchtime: invalid count)"},
    {{"-test.benchtime=-1x"},
     R"(invalid value "-1x" for flag -test.benchtime: invalid count)"},
    {{"-test.benchtime=x"},
     R"(invalid value "x" for flag -test.benchtime: invalid count)"},
    {{"-test.benchtime=1.5x"},
     R"(invalid value "1.5x" for flag -test.benchtime: invalid count)"},
    {{"-test.benchtime=9223372036854775808x"},
     R"(invalid value "9223372036854775808x" for flag -test.benchtime: invalid count)"},
    {{"-test.benchtime", "1sx"},
     R"(invalid value "1sx" for flag -test.benchtime: invalid count)"},
    {{"-test.benchtime=0s"},
     R"(invalid value "0s" for flag -test.benchtime: invalid duration)"},
    {{"-test.benchtime=0"},
     R"(invalid value "0" for flag -test.benchtime: invalid duration)"},
    {{"-test.benchtime=-1s"},
     R"(invalid value "-1s" for flag -test.benchtime: invalid duration)"},
    {{"-test.benchtime=1"},
     R"(invalid value "1" for flag -test.benchtime: invalid duration)"},
    {{"-test.benchtime=bogus"},
     R"(invalid value "bogus" for flag -test.benchtime: invalid duration)"},
    {{"-test.benchtime="},
     R"(invalid value "" for flag -test.benchtime: invalid duration)"},
    // Counts.
    {{"-test.count=-1"},
     R"(invalid value "-1" for flag -test.count: parse error)"},
    {{"-test.count=+1"},
     R"(invalid value "+1" for flag -test.count: parse error)"},
    {{"-test.count", "abc"},
     R"(invalid value "abc" for flag -test.count: parse error)"},
    {{"-test.count="}, R"(invalid value "" for flag -test.count: parse error)"},
    {{"-test.count=1.5"},
     R"(invalid value "1.5" for flag -test.count: parse error)"},
    {{"-test.count= 1"},
     R"(invalid value " 1" for flag -test.count: parse error)"},
    {{"-test.count=0x"},
     R"(invalid value "0x" for flag -test.count: parse error)"},
    {{"-test.count=08"},
     R"(invalid value "08" for flag -test.count: parse error)"},
    {{"-test.count=0b2"},
     R"(invalid value "0b2" for flag -test.count: parse error)"},
    {{"-test.count=a\tb"},
     R"(invalid value "a\tb" for flag -test.count: parse error)"},
    {{"-test.count=18446744073709551616"},
     R"(invalid value "18446744073709551616" for flag -test.count: value out of range)"},
    {{"-test.count=0x10000000000000000"},
     R"(invalid value "0x10000000000000000" for flag -test.count: value out of range)"},
    // Shards.
    {{"-test.shard"}, "flag needs an argument: -test.shard"},
    {{"-test.shard=3"},
     R"(invalid value "3" for flag -test.shard: not written INDEX/TOTAL)"},
    {{"-test.shard=3/3"},
     R"(invalid value "3/3" for flag -test.shard: the shard index must be below the total)"},
    {{"-test.shard=0/0"},
     R"(invalid value "0/0" for flag -test.shard: the shard total must be at least 1)"},
    {{"-test.shard=-1/3"},
     R"(invalid value "-1/3" for flag -test.shard: the shard index is not a number)"},
    {{"-test.shard=/3"},
     R"(invalid value "/3" for flag -test.shard: the shard index is not a number)"},
    {{"-test.shard=1/"},
     R"(invalid value "1/" for flag -test.shard: the shard total is not a number)"},
    {{"-test.shard=1/3/4"},
     R"(invalid value "1/3/4" for flag -test.shard: the shard total is not a number)"},
    {{"-test.shard=0x1/3"},
     R"(invalid value "0x1/3" for flag -test.shard: the shard index is not a number)"},
    {{"-test.shard=1/18446744073709551616"},
     R"(invalid value "1/18446744073709551616" for flag -test.shard: the shard total is not a number)"},
    // Isolation.
    {{"-test.isolate=2"},
     R"(invalid boolean value "2" for -test.isolate: parse error)"},
    {{"-test.procs=-1"},
     R"(invalid value "-1" for flag -test.procs: parse error)"},
    {{"-test.procs=2147483648"},
     R"(invalid value "2147483648" for flag -test.procs: value out of range)"},
    {{"-test.testtimeout=5"},
     R"(invalid value "5" for flag -test.testtimeout: parse error)"},
    {{"-test.memlimit=64MB"},
     R"(invalid value "64MB" for flag -test.memlimit: invalid size)"},
    {{"-test.memlimit=-1"},
     R"(invalid value "-1" for flag -test.memlimit: invalid size)"},
    {{"-test.procs"}, "flag needs an argument: -test.procs"},
    // Fuzzing.
    {{"-test.fuzztime=0x"},
     R"(invalid value "0x" for flag -test.fuzztime: invalid count)"},
    {{"-test.fuzztime=0s"},
     R"(invalid value "0s" for flag -test.fuzztime: invalid duration)"},
    {{"-test.fuzztime=10"},
     R"(invalid value "10" for flag -test.fuzztime: invalid duration)"},
    {{"-test.fuzztime"}, "flag needs an argument: -test.fuzztime"},
    {{"-test.fuzzminimizetime=fast"},
     R"(invalid value "fast" for flag -test.fuzzminimizetime: parse error)"},
    // Timeouts.
    {{"-test.timeout=bogus"},
     R"(invalid value "bogus" for flag -test.timeout: parse error)"},
    {{"-test.timeout", "1"},
     R"(invalid value "1" for flag -test.timeout: parse error)"},
    {{"-test.timeout="},
     R"(invalid value "" for flag -test.timeout: parse error)"},
    {{"-test.timeout=9223372036854775808ns"},
     R"(invalid value "9223372036854775808ns" for flag -test.timeout: parse error)"},
};

// Runs the rows of kRejected, checking the status and the message. The options of a failed parse
// are not looked at, so nothing here promises what they hold.
TEST(ParseCommandLineTest, Rejected) {
  for (const RejectCase& c : kRejected) {
    ParseResult result = Parse(c.args);
    EXPECT_EQ(result.status, Status::kError) << Join(c.args);
    EXPECT_EQ(result.error, c.error) << Join(c.args);
  }
}

// Checks flag_args, which an isolated run uses to copy its flags to its children. Counting too few
// would drop a setting; counting the "--" would make a child ignore the flags that follow it.
TEST(ParseCommandLineTest, CountsTheArgumentsThatWereFlags) {
  // A value in an argument of its own counts as well: -test.v, -test.run and X make 3, while
  // -test.run=X makes 1. The argument that ends the flags is left out, so "-test.count", "2", ""
  // gives 2, the empty string not being a flag.
  const struct {
    Args args;
    std::size_t flag_args;
  } cases[] = {
      {{}, 0},
      {{"-test.v", "-test.run", "X"}, 3},
      {{"-test.run=X", "--", "-test.v"}, 1},
      {{"-test.v", "foo", "-test.run=X"}, 1},
      {{"-", "-test.v"}, 0},
      {{"-test.count", "2", ""}, 2},
  };
  for (const auto& c : cases) {
    ParseResult result = Parse(c.args);
    // In these rows parsing ends normally, also where a leftover argument cut it short.
    EXPECT_EQ(result.status, Status::kOk) << Join(c.args);
    EXPECT_EQ(result.flag_args, c.flag_args) << Join(c.args);
  }
}

// Help is a status of its own, neither success nor error.
TEST(ParseCommandLineTest, Help) {
  // Help may follow other flags and a value given to it is ignored. It also ends the parsing, so
  // the unknown flag after -help goes unreported; in the opposite order the unknown flag wins, as
  // kRejected has it. After "--" or a plain argument, -h is not looked at, and kAccepted holds
  // those rows.
  const Args kHelp[] = {
      {"-h"},
      {"-help"},
      {"--help"},
      {"--h"},
      {"-help=1"},
      {"-test.v", "-help"},
      {"-help", "-test.nope"},
  };
  for (const Args& args : kHelp) {
    ParseResult result = Parse(args);
    EXPECT_EQ(result.status, Status::kHelp) << Join(args);
    // The message stays empty because help prints the usage text and nothing before it.
    EXPECT_EQ(result.error, "") << Join(args);
  }
}

// Reads the usage text line by line against the table, so the table's order is the order required
// of Usage, and a new flag needs its row in the right place. The defaults of -test.benchtime and
// -test.count are taken from Options{} and follow a change there; the others, such as 60s, are
// literals to be edited by hand. The flags that a run sets for its own children, such as
// -test.child and -test.fuzzworker, have no row, so printing them would fail the test.
TEST(UsageTest, ListsEveryFlagSortedWithKindAndDefault) {
  // Each flag takes two lines: its name with the kind of value it takes,
  // then its description with the default when that is not zero or empty.
  const std::string kWant[][2] = {
      {"  -test.annotate kind", ""},
      {"  -test.bench pattern", ""},
      {"  -test.benchcounters", ""},
      {"  -test.benchcpu", ""},
      {"  -test.benchinterleave order", "(default off)"},
      {"  -test.benchmem", ""},
      {"  -test.benchtime time",
       "(default " + FormatDuration(Options{}.benchtime.duration) + ")"},
      {"  -test.count n", "(default " + std::to_string(Options{}.count) + ")"},
      {"  -test.cpu list", ""},
      {"  -test.cpuprofile file", ""},
      {"  -test.failfast", ""},
      {"  -test.fuzz pattern", ""},
      {"  -test.fuzzcachedir dir", ""},
      {"  -test.fuzzcorpus dir", ""},
      {"  -test.fuzzminimizetime time", "(default 60s)"},
      {"  -test.fuzztime time", ""},
      {"  -test.isolate", ""},
      {"  -test.junit file", ""},
      {"  -test.labels expression", ""},
      {"  -test.list pattern", ""},
      {"  -test.memlimit size", ""},
      {"  -test.parallel n", ""},
      {"  -test.procs n", "(default 1)"},
      {"  -test.run pattern", ""},
      {"  -test.shard index/total", ""},
      {"  -test.short", ""},
      {"  -test.shuffle order", "(default off)"},
      {"  -test.skip pattern", ""},
      {"  -test.testtimeout duration", ""},
      {"  -test.timeout duration", ""},
      {"  -test.v", ""},
  };
  // The program name has to come back unchanged, directory included.
  std::string usage = Usage("./dir/x.test");
  std::istringstream lines(usage);
  std::string line;
  // ASSERT, because after a failed read the checks below would be looking at a line that is not
  // there.
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "Usage of ./dir/x.test:");
  for (const auto& [head, default_text] : kWant) {
    ASSERT_TRUE(std::getline(lines, line)) << head;
    EXPECT_EQ(line, head);
    ASSERT_TRUE(std::getline(lines, line)) << head;
    // A description starts with four spaces and a tab, five characters in all.
    EXPECT_TRUE(line.starts_with("    \t")) << line;
    // More than 20 characters, less the five of the indent, leaves at least 16 for the text, the
    // default included.
    EXPECT_GT(line.size(), 20u) << head << " has no real description";
    // The search starts at 5, just past the indent's own tab at position 4, so it finds only a
    // second tab inside the text.
    EXPECT_EQ(line.find('\t', 5), line.npos) << line;
    std::size_t at = line.find("(default");
    if (default_text.empty()) {
      // A flag whose default is zero or empty must not mention one, so a row without default text
      // is checked too.
      EXPECT_EQ(at, line.npos) << line;
    } else {
      // The leading space in the expected ending makes sure that the default is set apart from the
      // description.
      EXPECT_TRUE(line.ends_with(" " + default_text)) << line;
    }
  }
  // The table is used up here, so one more line would be a flag that has no row.
  EXPECT_FALSE(std::getline(lines, line)) << "extra line: " << line;
  // getline gives the same last line with or without a line feed after it, so the final one has to
  // be checked on the text itself.
  EXPECT_TRUE(usage.ends_with("\n"));
}

}  // namespace
}  // namespace harness::detail
