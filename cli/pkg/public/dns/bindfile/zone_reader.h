// Reads the records of a zone file in the master-file format: entries are
// split, completed (owner, TTL, class) and checked here, and each one is
// handed to ldns as one normalised line to parse its data.
//
//   ORU_ASSIGN_OR_RETURN(auto records, ReadZoneRecords("db.zone", text, "zone.test."));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::public_::dns::bindfile {

// The longest line a zone file may hold, line feed excluded.
inline constexpr size_t kMaxLineLength = 64 * 1024;

// One line of a file: its text without the line feed (and without a carriage
// return before it) and its number, counted from 1.
struct Line {
  std::string_view text;
  int number = 0;
};

// The user error of a fault of the file at a line: "<path>:<line>: <reason>",
// as every fault the reader finds is told.
fendral::errors::Error LineError(const std::string& path, int line, const std::string& reason);

// The lines of `text`. A line longer than kMaxLineLength is the error
// "<path>:<line>: line longer than 65536 bytes".
fendral::errors::Result<std::vector<Line>> SplitLines(const std::string& path, std::string_view text);

// One record of the file.
struct ZoneRecord {
  // Absolute, in presentation form; bytes forming valid UTF-8 are kept raw.
  std::string owner;
  uint16_t type = 0;
  // The type's mnemonic, or "TYPEnnn" for a type without one.
  std::string type_name;
  uint32_t ttl = 0;
  // The record's data in presentation form.
  std::string data;
  // The comments of the entry joined by one blank, each without its leading ';'.
  std::string comment;
  int line = 0;
};

// The records of the file in file order; `origin` is the initial origin
// (absolute). Any fault ends the read with the user error
// "<path>:<line>: <reason>"; `$INCLUDE` is refused without opening its file.
fendral::errors::Result<std::vector<ZoneRecord>> ReadZoneRecords(const std::string& path, std::string_view text,
                                                                 const std::string& origin);

// The type number of a mnemonic as ldns knows it (upper case, "TYPEnnn"
// included); 0 when unknown.
uint16_t TypeByName(const std::string& name);

}  // namespace cli::public_::dns::bindfile
