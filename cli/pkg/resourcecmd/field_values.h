// The values of a command's field-flag rows: each row's flag bound, and its
// value set into the request field the row names.
//
//   pieces::FieldValues fields(rows);  // fields.BindFlags(fs, method); then fields.Apply(request)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <google/type/timeofday.pb.h>

#include "cli/pkg/resourcecmd/field.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Error;
using fendral::errors::Result;

// The values of a command's field-flag rows.
class FieldValues {
 public:
  // The message the rows fill in the method's request: the request itself,
  // or a new element of its repeated field `element`. `every_row`: each
  // row's field is set, given or not (Apply).
  struct Into {
    std::string element;
    bool every_row = false;
  };
  explicit FieldValues(std::vector<Field> rows) : rows_(std::move(rows)) {}
  FieldValues(std::vector<Field> rows, Into into) : rows_(std::move(rows)), into_(std::move(into)) {}
  // `method` is the one whose request the rows fill; enumeration rows look
  // it up for their values.
  // `before_row`, when set, is called with each row's index right before
  // the row's flag is bound (a command's own flags among the rows).
  // The rows' values are checked as the flag set's check (Check), so that
  // whatever a command is built on, a value its request would refuse stops
  // the run before anything is read or sent.
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& method,
                 const std::function<void(size_t row)>& before_row = nullptr);
  // Sets every row's field, given or not (an update's mask decides); only a
  // row without a default that was not given and whose field has presence
  // (a oneof member, a message, a field inside a message) is left unset, so
  // that it neither creates its parent nor chooses its oneof.
  // With Into's `every_row` each row's field is set, given or not. A file
  // a row names is read once: a second Apply sets what the first read.
  Error Apply(google::protobuf::Message& request) const;
  // The rows applied to a request of their method (into the element named
  // by Into), which is then checked as every request is before it is sent
  // (sdk::grpcclient::CheckRequest). Rows of another message than the one
  // Into names are that command's to apply, and check nothing here.
  Error Check() const;
  std::map<std::string, std::string> MaskTable() const;
  std::vector<std::string> Paths() const;
  // The rows that are presence switches for the mask: a bool --no-x beside
  // --x (mask_only), which names its path only when true.
  std::vector<std::string> Switches() const;
  // The rows as the self-check reads them, with their flags.
  std::vector<TypedField> Typed() const;
  const std::vector<Field>& rows() const { return rows_; }

 private:
  struct Slot {
    std::string text;
    bool flag = false;
    int64_t number = 0;
    std::map<std::string, std::string> map;
    std::vector<std::string> list;
    int enum_value = 0;
    std::optional<google::protobuf::Duration> duration;
    std::optional<google::protobuf::Timestamp> timestamp;
    std::optional<google::protobuf::Int64Value> int64_value;
    std::optional<google::protobuf::BoolValue> bool_value;
    std::optional<google::type::TimeOfDay> time_of_day;
    // What a file row read: its text, or its messages in their wire form.
    mutable std::optional<std::string> read;
    mutable std::optional<std::vector<std::string>> loaded;
  };
  std::vector<Field> rows_;
  Into into_;
  std::string method_;
  std::vector<std::unique_ptr<Slot>> slots_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
};

}  // namespace cli::resourcecmd::pieces
