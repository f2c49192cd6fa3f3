// String maps given as comma-separated key=value pairs
// (--labels a=1,b=2 --labels "c=x,y" needs the pair quoted to keep its comma),
// and lists of such maps, one map per occurrence.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/cmdline/flag.h"

namespace cli::flags {

using StringMap = std::map<std::string, std::string>;

// The first occurrence replaces the default; later ones merge into it.
class StringMapValue : public pkg::cmdline::FlagValue {
 public:
  explicit StringMapValue(StringMap* value) : value_(value) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "key=value[,key=value...]"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override;

 private:
  StringMap* value_;
  bool changed_ = false;
};

// The first occurrence replaces the default list; each later one adds a map.
class StringMapsValue : public pkg::cmdline::FlagValue {
 public:
  explicit StringMapsValue(std::vector<StringMap>* value) : value_(value) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "key1=value1[,key2=value2][,\"key3=val3a,val3b\"]"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override;

 private:
  std::vector<StringMap>* value_;
  bool changed_ = false;
};

// One record of key=value fields; a field without "=" is the user error
// "invalid key-value pair '...'", a key that is not UTF-8 a
// pkg::genutil::InvalidUTF8Error (a flag's parse names the flag for it); of
// two equal keys the later wins.
fendral::errors::Result<StringMap> ReadAsCSV(std::string_view text);
std::string WriteAsCSV(const StringMap& m);

void StringMapVar(pkg::cmdline::FlagSet& fs, StringMap* target, std::string_view name, StringMap def,
                  std::string_view usage);
void StringMapsVar(pkg::cmdline::FlagSet& fs, std::vector<StringMap>* target, std::string_view name,
                   std::vector<StringMap> def, std::string_view usage);

}  // namespace cli::flags
