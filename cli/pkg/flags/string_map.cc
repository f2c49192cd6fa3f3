/*
 * Reads and writes maps as one CSV record of key=value fields, and builds two flag values on that.
 * Both parse a text fully before they touch the caller's target, then use `changed_` to tell the
 * first good Set, which drops the default, from later ones, which add to it. The same reader
 * supplies the given values on their own, without their keys.
 */
#include "cli/pkg/flags/string_map.h"

#include <memory>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/genutil/utf8.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/csv.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::flags {

using pkg::strutil::Input;
using pkg::strutil::ReadCSVRecord;
using pkg::strutil::WriteCSVRecord;

using fendral::errors::Error;
using fendral::errors::Result;

Result<StringMap> ReadAsCSV(std::string_view text) {
  StringMap out;
  if (text.empty()) return out;
  ORU_ASSIGN_OR_RETURN(std::vector<std::string> fields, ReadCSVRecord(text));
  for (const auto& field : fields) {
    // The split is at the first "=", so "a=1=2" gives the key "a" and the value "1=2". A field
    // such as "a=" is a valid pair with an empty value.
    size_t eq = field.find('=');
    if (eq == std::string::npos) return framework::clierrors::Quotingf("invalid key-value pair '{}'", Input(field));
    // A key is a name (of a map entry, a setting, a field), which is text;
    // the value is the command's to read as what it fills.
    std::string key = field.substr(0, eq);
    if (!pkg::protojson::ValidUTF8(key)) return Error(std::make_shared<pkg::genutil::InvalidUTF8Error>("a key", key));
    out[std::move(key)] = field.substr(eq + 1);
  }
  return out;
}

std::string WriteAsCSV(const StringMap& m) {
  std::vector<std::string> fields;
  // The record is built from whole pairs, so a value with a comma gets its quotes around key and
  // value together: "d=x,y". The map's order makes the output sorted by key.
  for (const auto& [k, v] : m) fields.push_back(k + "=" + v);
  return WriteCSVRecord(fields);
}

std::string StringMapValue::String() const { return WriteAsCSV(*value_); }

Error StringMapValue::Set(const std::string& text) {
  // A text that does not read returns here, with the target and `changed_` as they were. After a
  // failed first Set, the next good one still replaces the default.
  ORU_ASSIGN_OR_RETURN(StringMap parsed, ReadAsCSV(text));
  if (!changed_) {
    *value_ = std::move(parsed);
  } else {
    // Keys already present take the new value and the others stay.
    for (auto& [k, v] : parsed) (*value_)[k] = std::move(v);
  }
  changed_ = true;
  return nullptr;
}

std::string StringMapsValue::String() const {
  std::string out = "[";
  for (size_t i = 0; i < value_->size(); ++i) {
    if (i) out += ", ";
    // The single quotes mark where each map begins and ends, so an empty map still shows as ''.
    out += "'" + WriteAsCSV((*value_)[i]) + "'";
  }
  return out + "]";
}

namespace {

// The values of a record (ReadAsCSV), none for one that does not read.
std::vector<std::string> ValuesOfCSV(std::string_view text) {
  // A text that cannot be read gives an empty list and no error, as there is no result here to
  // carry one.
  std::vector<std::string> values;
  if (auto parsed = ReadAsCSV(text); parsed.ok()) {
    for (auto& [k, v] : *parsed) values.push_back(std::move(v));
  }
  return values;
}

}  // namespace

std::vector<std::string> StringMapValue::GivenTexts(const std::string& text) const { return ValuesOfCSV(text); }

std::vector<std::string> StringMapsValue::GivenTexts(const std::string& text) const { return ValuesOfCSV(text); }

Error StringMapsValue::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(StringMap parsed, ReadAsCSV(text));
  // Clearing waits until the parse has succeeded. An empty text parses to an empty map and still
  // adds an entry.
  if (!changed_) value_->clear();
  value_->push_back(std::move(parsed));
  changed_ = true;
  return nullptr;
}

void StringMapVar(pkg::cmdline::FlagSet& fs, StringMap* target, std::string_view name, StringMap def,
                  std::string_view usage) {
  *target = std::move(def);
  // The value keeps a bare pointer, so `target` must outlive the flag set's use of it. It already
  // holds the default at this point.
  fs.Var(std::make_shared<StringMapValue>(target), name, "", usage);
}

void StringMapsVar(pkg::cmdline::FlagSet& fs, std::vector<StringMap>* target, std::string_view name,
                   std::vector<StringMap> def, std::string_view usage) {
  *target = std::move(def);
  fs.Var(std::make_shared<StringMapsValue>(target), name, "", usage);
}

}  // namespace cli::flags
