// The rows of field flags a command takes: each row one flag, the request
// field it fills, its update-mask path and its kind of value (`Field`,
// `ValueType`, `WordTable`), and the flag pairs that name objects of other
// kinds (`Reference`).
//
//   {.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage}
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pkg/fs/input_kind.h"

namespace cli::resolver {
struct Description;
}  // namespace cli::resolver

namespace cli::resourcecmd {

enum class ValueType {
  kString,
  kBool,
  kInteger,
  kGigabytes,     // a byte size with units; a bare number counts GB
  kStringMap,     // KEY=VALUE pairs into a map<string, string> field
  kCommaList,     // comma-separated values into a repeated string field
  kEnum,          // an enumeration value by name
  kDuration,      // google.protobuf.Duration; an empty value is no duration
                  // and is refused (empty_unset: leaves the field absent)
  kBytes,         // a byte size with units; a bare number counts bytes
  kTimestamp,     // google.protobuf.Timestamp: RFC 3339, HH:MM:SS or a duration
                  // counted back from now ("2h", "2h ago"); empty leaves it absent
  kMessageFile,   // the path of a YAML list of a repeated message field's
                  // elements in their JSON form; empty sends none
  kInt64Value,    // google.protobuf.Int64Value, decimal (any_base: the base from
                  // the prefix, 0x, 0o, 0b or a leading 0); set only when given,
                  // an empty value leaves it absent (any_base: is refused)
  kBoolValue,     // google.protobuf.BoolValue holding the switch
  kOptionalBool,  // google.protobuf.BoolValue, set only when given: the bare
                  // flag is true, an empty value leaves it absent
  kBytesValue,    // google.protobuf.Int64Value holding a byte size with units,
                  // a bare number counting bytes; set only when given, an
                  // empty value leaves it absent
  kTimeOfDay,     // google.type.TimeOfDay from HH:MM:SS; empty leaves it absent
  kItemList,      // comma-separated values, one element of a repeated message
                  // field each, the value in the element's first field
  kSortedPairs,   // KEY=VALUE pairs, one element of a repeated message field
                  // each (its first two fields), sorted by key
  kEnumText,      // an enumeration value as text, checked when the request is
                  // filled: upper-cased, a name other than the unspecified
                  // value's, else `Invalid --<flag> value "<text>"`
  kFileText,      // the path of a file whose whole content is the string
                  // field's value; an empty path leaves the field unset
                  // (unless read_empty)
  kStringPerUse,  // one value per use, commas kept, into a repeated string field
  kWords,         // words of the row's `words` table, checked when the request
                  // is filled (upper-cased): comma-separated (or repeated) into
                  // a repeated enumeration field, or one word into a singular
                  // one; a word outside the table is the table's error
};

// The words a kWords row takes, each standing for an enumeration value.
//   words: upper-case word -> the value's name; several words may name one
//     value, and the empty word is a word like any other.
//   error: the plain (not user) error of a word outside the table, the word
//     as typed and then WordNames in place of the two {}.
//   exact: words are matched as typed, not upper-cased (the table's words
//     then stand as typed too).
//   unknown_unspecified: a word outside the table is the unspecified value
//     (0) instead of an error.
struct WordTable {
  std::vector<std::pair<std::string, std::string>> words;
  std::string error;
  bool exact = false;
  bool unknown_unspecified = false;
};
// The table's words sorted in byte order and joined with ",".
std::string WordNames(const WordTable& table);

// One field flag of a command.
//   flag: the flag's name without dashes.
//   path: the request field, dotted for nested messages; empty: the flag
//     name with "-" as "_".
//   mask: the update-mask path; empty: the field path.
//   def: the flag's default ("" for none): the text of a string, a number
//     (bytes for a byte size), "true" or "false", an enumeration value's
//     name, a duration ("12h").
//     A row with a default is always set, given or not.
//   secret: the value never reaches a log or an error message; so is every
//     flag whose field the logs mask, without it.
//   future: for a timestamp, a bare duration counts on from now ("2h" is
//     two hours ahead); "... ago" still counts back.
//   unmasked: the row has no update-mask path; changing it alone leaves
//     nothing to update.
//   bare_usage: an enumeration's usage without the list of its values.
//   any_base: see kInt64Value.
//   mask_only: the row sets no field; giving it adds its mask path (a
//     --no-x beside --x, both naming the path of x).
//   zero_unset: see the field.
//   file_error: for a kFileText row, the user error's first line when the
//     file cannot be read, the cause following; empty: the read error as
//     it is.
//   read_empty: for a kFileText row, an empty path given on the command
//     line is read like any other, and so fails.
//   file_kind: for a kFileText row, what the file holds, which bounds how
//     much of it is read (a key or a certificate less than data).
//   trimmed: an enumeration also takes its names without the prefix common
//     to all of them (read-committed for TRANSACTION_ISOLATION_READ_COMMITTED).
struct Field {
  std::string flag;
  ValueType type = ValueType::kString;
  std::string usage;
  std::string path;
  std::string mask;
  std::string def;
  bool secret = false;
  bool future = false;
  bool unmasked = false;
  bool bare_usage = false;
  bool trimmed = false;
  bool any_base = false;
  std::string file_error;
  bool read_empty = false;
  pkg::fs::InputKind file_kind = pkg::fs::InputKind::kData;
  bool mask_only = false;
  const WordTable* words = nullptr;  // kWords: the table, which outlives the row
  // For a duration: 0 leaves the field unset (the update mask still names
  // it when the flag was given).
  bool zero_unset = false;
  // For a duration: the empty value leaves the field absent (the update
  // mask still names it when the flag was given), where a row without it
  // refuses the empty value as no duration.
  bool empty_unset = false;
  // The row's value is checked and set before the other rows', so that its
  // error is the one reported when several values are wrong; its flag keeps
  // its place.
  bool checked_first = false;
};

// A field-flag row as the self-check reads it: the request path it sets,
// the kind of value it sets there and its flag (none for a value the
// command sets itself).
struct TypedField {
  std::string path;
  ValueType type = ValueType::kString;
  std::string flag;
};

// An object of another kind named by a flag pair (--<kind>-id and
// --<kind>-name) whose resolved id goes into a request field.
//   optional: the pair may be left out; the field is then "".
//   required_when_given: an optional pair of which a flag was given, even
//     empty, must name an object.
struct Reference {
  const resolver::Description* description = nullptr;
  std::string path;
  bool optional = false;
  bool required_when_given = false;
};

}  // namespace cli::resourcecmd
