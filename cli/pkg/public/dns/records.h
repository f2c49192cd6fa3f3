// Records as typed on the command line, "<NAME> [TTL] <TYPE> <DATA>", and
// the record sets they make once records of one name and type are merged.
//
//   Records records;                      // the value of a repeatable flag
//   fs.Var(records.Flag(), "record", "", usage);
//   ORU_ASSIGN_OR_RETURN(auto sets, records.RecordSets());
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/dns/v1/dns_zone.pb.h"

namespace cli::public_::dns {

inline constexpr int64_t kDefaultTTL = 600;

// One record as typed; nothing is normalised (no case change, no final dot).
struct Record {
  std::string Name;
  std::string Type;
  int64_t TTL = 0;
  std::string Data;

  // Fills the record from one text; the user error "record must be in
  // format ..." when the text has fewer than three pieces.
  fendral::errors::Error Parse(const std::string& text);
  // "\"<name> <type> <ttl> <data>\"".
  std::string String() const;
};

// The records of one repeatable flag, in the order given.
class Records {
 public:
  // The flag value that appends to these records; they must outlive it.
  std::shared_ptr<pkg::cmdline::FlagValue> Flag();

  // Parses one text and appends it; nothing is appended on error.
  fendral::errors::Error Set(const std::string& text);
  // Every record's String, one per line.
  std::string String() const;
  const std::vector<Record>& records() const { return records_; }

  // One set per name and type (compared byte for byte), in the order of
  // their first record, with the data in flag order; the user error
  // "Records with same name and type must have same TTL" when two records
  // of one set disagree on the TTL.
  fendral::errors::Result<std::vector<::zarvok::cloud::dns::v1::RecordSet>> RecordSets() const;

 private:
  std::vector<Record> records_;
};

// The placeholder help shows after a record flag.
inline constexpr const char* kRecordFlagType = "\"<NAME> [TTL] <TYPE> <DATA>\"";

}  // namespace cli::public_::dns
