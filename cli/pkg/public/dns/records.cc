#include "cli/pkg/public/dns/records.h"

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::dns {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using ::zarvok::cloud::dns::v1::RecordSet;

// The blanks of the record grammar: tab, line feed, form feed, carriage
// return and space.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Cuts `text` at its first n-1 runs of blanks; the rest, inner and trailing
// blanks included, is the last piece. Blanks at the very start give an empty
// first piece.
std::vector<std::string> SplitN(const std::string& text, size_t n) {
  std::vector<std::string> pieces;
  size_t begin = 0;
  size_t i = 0;
  while (pieces.size() + 1 < n && i < text.size()) {
    if (!IsBlank(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    pieces.push_back(text.substr(begin, end - begin));
    begin = i;
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

class RecordsValue : public pkg::cmdline::FlagValue {
 public:
  explicit RecordsValue(Records* records) : records_(records) {}
  std::string String() const override { return records_->String(); }
  Error Set(const std::string& text) override { return records_->Set(text); }
  std::string Type() const override { return kRecordFlagType; }

 private:
  Records* records_;
};

}  // namespace

Error Record::Parse(const std::string& text) {
  std::vector<std::string> pieces = SplitN(text, 4);
  if (pieces.size() < 3) {
    return framework::clierrors::New("record must be in format \"<NAME> [TTL] <TYPE> <DATA>\"");
  }
  if (pieces.size() == 4) {
    // A number in second place is the TTL only when a type and data follow.
    if (auto ttl = pkg::strutil::ParseInt(pieces[1], 10, 64); ttl.ok()) {
      Name = pieces[0];
      TTL = *ttl;
      Type = pieces[2];
      Data = pieces[3];
      return nullptr;
    }
  }
  pieces = SplitN(text, 3);
  Name = pieces[0];
  TTL = kDefaultTTL;
  Type = pieces[1];
  Data = pieces[2];
  return nullptr;
}

std::string Record::String() const { return fmt::format("\"{} {} {} {}\"", Name, Type, TTL, Data); }

std::shared_ptr<pkg::cmdline::FlagValue> Records::Flag() { return std::make_shared<RecordsValue>(this); }

Error Records::Set(const std::string& text) {
  Record record;
  ORU_RETURN_IF_ERROR(record.Parse(text));
  records_.push_back(std::move(record));
  return nullptr;
}

std::string Records::String() const {
  std::string out;
  for (const Record& r : records_) {
    if (!out.empty()) out += "\n";
    out += r.String();
  }
  return out;
}

Result<std::vector<RecordSet>> Records::RecordSets() const {
  std::vector<RecordSet> sets;
  for (const Record& r : records_) {
    auto same = std::find_if(sets.begin(), sets.end(),
                             [&](const RecordSet& s) { return s.name() == r.Name && s.type() == r.Type; });
    if (same == sets.end()) {
      RecordSet& set = sets.emplace_back();
      set.set_name(r.Name);
      set.set_type(r.Type);
      set.set_ttl(r.TTL);
      set.add_data(r.Data);
      continue;
    }
    if (same->ttl() != r.TTL) return framework::clierrors::New("Records with same name and type must have same TTL");
    same->add_data(r.Data);
  }
  return sets;
}

}  // namespace cli::public_::dns
