// The flag tables of the endpoint kinds as data: one row per flag names its
// kind, usage, bounds, parser, when it is required, which flags it excludes
// and the settings field it fills. A table makes its flags from the rows; each
// create or update command owns a table of its own.
//
//   {.name = "port", .kind = FlagKind::kInt64, .usage = "PostgreSQL server port",
//    .bounds = {.min_value = 1, .max_value = 65535},
//    .omitted = RequiredWith({"ca-certificate", "host", "subnet-id"}), .excludes = {"cluster-id"},
//    .path = "connection.on_premise.port"}
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/public/zedoradeduve/endpoint/flag.h"

namespace cli::public_::zedoradeduve::endpoint {

enum class FlagKind {
  kString,    // StringFlag
  kFile,      // IndirectStringFlag: the content of the named file
  kRepeated,  // RepeatedStringFlag
  kInt64,     // Int64Flag
  kBool,      // BoolFlag
  kStage,     // the schema objects moved before or after the data
  kShards,    // the sharded on-premise hosts of a ClickHouse kind
};

// When a flag that was not given stops endpoint create.
struct Omitted {
  enum Rule {
    kOptional,
    kRequired,      // always: "required flag --x is not provided"
    kRequiredWith,  // the same when any of `flags` was given
    kOneOf,         // unless any of `flags` was given: "one of the following
                    // flags should be given: ..." listing them in order
  };
  Rule rule = kOptional;
  std::vector<std::string> flags;
};
Omitted Required();
Omitted RequiredWith(std::vector<std::string> flags);
Omitted OneOf(std::vector<std::string> flags);

// One flag of a table.
//   bounds: of the value's length, the items and their lengths, or the number.
//   pattern: a RegexParser of the value (of each item of a repeated flag).
//   components: a DelimiterSplitter at ':' into that many parts (each item).
//   excludes: the flags that may not be given beside it, tested in order.
//   path: the field filled, relative to the kind's settings message.
//   parts: for a repeated message field at `path`, one element per value,
//     the value's parsed parts going to these fields of the element.
//   presence: a switch whose true sets the empty message at `path`; false
//     fills nothing and names no path, yet counts as given in the checks.
//   stage: kStage: the ObjectTransferStage its objects get; `other` the
//     flag of the other stage.
struct Row {
  std::string name;
  FlagKind kind = FlagKind::kString;
  std::string short_name;
  std::string usage;
  Bounds bounds;
  std::string pattern;
  int components = 0;
  Omitted omitted;
  std::vector<std::string> excludes;
  std::string path;
  std::vector<std::string> parts;
  bool presence = false;
  int stage = 0;
  std::string other;
};

class Table : public FlagSet {
 public:
  // `kind`: the settings option the flags fill ("postgres_source").
  Table(std::string kind, const std::vector<Row>& rows);
  const std::vector<Flag*>& Flags() const override { return flags_; }
  const std::string& Kind() const { return kind_; }
  // Each flag and every field path its fill may set, relative to the kind
  // (for the self-check); an element of a repeated message as "name[]".
  std::vector<std::pair<std::string, std::string>> FieldPaths() const;

 private:
  std::string kind_;
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<Flag>> owned_;
  std::vector<Flag*> flags_;
};

std::unique_ptr<Table> NewPostgresSourceFlags();
std::unique_ptr<Table> NewPostgresTargetFlags();
std::unique_ptr<Table> NewMysqlSourceFlags();
std::unique_ptr<Table> NewMysqlTargetFlags();
std::unique_ptr<Table> NewMongoSourceFlags();
std::unique_ptr<Table> NewMongoTargetFlags();
std::unique_ptr<Table> NewClickhouseSourceFlags();
std::unique_ptr<Table> NewClickhouseTargetFlags();
std::unique_ptr<Table> NewZvdsSourceFlags();
std::unique_ptr<Table> NewZvdsTargetFlags();

}  // namespace cli::public_::zedoradeduve::endpoint
