// The standard output of a child of an isolated run: what its test printed,
// byte for byte, with the child's report events as records in between.
//
// The child writes its report on the same descriptor the test prints to,
// under the report's lock and after flushing stdio, as a text report does;
// so the parent sees output and events in exactly the order they happened,
// and what the test printed just before a crash is in the pipe already
// when the child dies. A record is
//
//   MARKER action (LENGTH ":" BYTES)* "\n"
//
// where MARKER is a record separator byte (0x1e) followed by a token the
// parent makes up for the run, and each field is its length in decimal and
// its bytes as they are. Nothing is escaped, so output and log messages
// reach the parent unchanged, invalid UTF-8 included; a test would have to
// print the token to be mistaken for a record.
#ifndef HARNESS_SRC_REPORT_CHILD_STREAM_H_
#define HARNESS_SRC_REPORT_CHILD_STREAM_H_

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {

// The marker that opens each record of a run whose token is `token`.
std::string ChildStreamMarker(std::string_view token);

// One record, ready to be written.
std::string ChildRecord(std::string_view marker, std::string_view action,
                        std::initializer_list<std::string_view> fields);
std::string ChildRecord(std::string_view marker, std::string_view action,
                        std::span<const std::string> fields);
// The same record in `storage`, for a signal handler: its view, or an empty
// one when it does not fit in `size` bytes. Async-signal-safe.
std::string_view ChildRecordInto(
    char* storage, std::size_t size, std::string_view marker,
    std::string_view action, std::initializer_list<std::string_view> fields);

// Cuts a child's standard output, fed in pieces as they arrive, back into
// output and records.
class ChildStreamReader {
 public:
  struct Item {
    bool is_record = false;
    std::string text;                 // output, when not a record
    std::string action;               // the record's action
    std::vector<std::string> fields;  // and its fields
  };

  explicit ChildStreamReader(std::string marker);

  // Appends to `items` what `bytes`, following all bytes fed before, makes
  // complete: output up to the next possible marker, and whole records. A
  // marker followed by anything but a well-formed record is output.
  void Feed(std::string_view bytes, std::vector<Item>& items);

  // The stream has ended: what was held back as a possible start of a
  // record is output after all, unless it is the start of a record cut off
  // by the child's end, which is dropped.
  void Finish(std::vector<Item>& items);

  // How many bytes fed are not yet in an item: the start of a record, or of
  // a marker, that the bytes so far cut off.
  std::size_t pending() const { return held_.size(); }

 private:
  enum class Parse { kRecord, kIncomplete, kMalformed };
  Parse ParseRecord(std::size_t start, std::size_t& end, Item& record) const;
  void AppendOutput(std::string_view text, std::vector<Item>& items) const;

  const std::string marker_;
  std::string held_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_CHILD_STREAM_H_
