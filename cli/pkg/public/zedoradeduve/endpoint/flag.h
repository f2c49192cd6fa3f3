// The typed flags of the endpoint commands: each flag binds itself, says
// whether it was given, checks its value, knows what to report when it is
// missing or clashes with another flag of its table, and fills the endpoint
// settings, returning the field paths it set (relative to the kind's settings
// message), so that an update names exactly those paths in its mask.
//
//   StringFlag database("database", "", "Database name", {.max_length = 100}, Required, NoConflicts, fill);
//   database.Bind(fs, database.Name(), database.ShortName(), database.Usage());
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint.pb.h"

namespace cli::public_::zedoradeduve::endpoint {

using fendral::errors::Error;
using fendral::errors::Result;
using Settings = ::zarvok::cloud::zedoradeduve::v1::EndpointSettings;
using Paths = std::vector<std::string>;

// A flag's long name without dashes ("service-account-id").
using FlagName = std::string;

class FlagSet;

class Flag {
 public:
  virtual ~Flag() = default;
  virtual void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
                    const std::string& usage) = 0;
  // At create, for a flag that was given.
  virtual Error CheckConflicts(const FlagSet& table) = 0;
  // Merges the value into the settings; the paths it set.
  virtual Paths FillEndpointSettings(Settings& settings) = 0;
  virtual bool IsSet() const = 0;
  virtual FlagName Name() const = 0;
  // At create, for a flag that was not given.
  virtual Error OnOmitted(const FlagSet& table) = 0;
  virtual std::string ShortName() const = 0;
  virtual std::string Usage() const = 0;
  // Checks the given value and keeps what it derives; once per run, before
  // the fill.
  virtual Error Validate() = 0;
};

// A flag table: its flags in the order of binding, checks and filling.
class FlagSet {
 public:
  virtual ~FlagSet() = default;
  virtual const std::vector<Flag*>& Flags() const = 0;
  // The flag of that name; null when the table has none.
  Flag* Find(const FlagName& name) const;
};

// An omitted or conflict check: given the flag's table, null or a user error.
using TableCheck = std::function<Error(const FlagSet& table)>;

// What every ready-made kind shares.
class FlagBase : public Flag {
 public:
  FlagBase(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
           TableCheck check_conflicts)
      : name_(std::move(name)),
        short_name_(std::move(short_name)),
        usage_(std::move(usage)),
        on_omitted_(std::move(on_omitted)),
        check_conflicts_(std::move(check_conflicts)) {}

  FlagName Name() const override { return name_; }
  std::string ShortName() const override { return short_name_; }
  std::string Usage() const override { return usage_; }
  bool IsSet() const override { return flag_ != nullptr && flag_->changed; }
  Error OnOmitted(const FlagSet& table) override { return on_omitted_ ? on_omitted_(table) : nullptr; }
  Error CheckConflicts(const FlagSet& table) override {
    return check_conflicts_ ? check_conflicts_(table) : nullptr;
  }
  // Logs and error messages never show the value (a password) when `secret`
  // says so, asked when that is wanted (pkg::cmdline::Flag::secret_when).
  void MarkSecretWhen(std::function<bool()> secret) { secret_ = std::move(secret); }

 protected:
  // Keeps the flag just defined on the set under `name`.
  void Remember(pkg::cmdline::FlagSet& fs, const std::string& name);

 private:
  FlagName name_;
  std::string short_name_;
  std::string usage_;
  TableCheck on_omitted_;
  TableCheck check_conflicts_;
  std::function<bool()> secret_;
  pkg::cmdline::Flag* flag_ = nullptr;  // owned by the command's flag set
};

// Splits a value into its parts.
class Parser {
 public:
  virtual ~Parser() = default;
  virtual Result<std::vector<std::string>> Parse(const std::string& value) const = 0;
};

// The capture groups of the leftmost match (an empty text for a group that
// took no part); the expression anchors itself where the whole value must
// match.
class RegexParser : public Parser {
 public:
  explicit RegexParser(const std::string& pattern);
  Result<std::vector<std::string>> Parse(const std::string& value) const override;

 private:
  RE2 re_;
};

// Components at every unescaped delimiter; a backslash makes the next
// backslash or delimiter literal.
class DelimiterSplitter : public Parser {
 public:
  DelimiterSplitter(char32_t delimiter, int expected_components)
      : delimiter_(delimiter), expected_components_(expected_components) {}
  Result<std::vector<std::string>> Parse(const std::string& value) const override;

 private:
  char32_t delimiter_;
  int expected_components_;
};

// Bounds of the kinds: 0 is no bound.
struct Bounds {
  int64_t min_length = 0, max_length = 0;
  int64_t min_items = 0, max_items = 0;
  int64_t min_item_length = 0, max_item_length = 0;
  int64_t min_value = 0, max_value = 0;
};

using StringFill = std::function<Paths(const std::string& value, const std::vector<std::string>& parsed, Settings&)>;
using RepeatedFill = std::function<Paths(const std::vector<std::string>& values,
                                         const std::vector<std::vector<std::string>>& parsed, Settings&)>;
using Int64Fill = std::function<Paths(int64_t value, Settings&)>;
using BoolFill = std::function<Paths(bool value, Settings&)>;

class StringFlag : public FlagBase {
 public:
  StringFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
             TableCheck check_conflicts, StringFill fill, Bounds bounds = {}, std::shared_ptr<Parser> parser = nullptr);
  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override;
  Error Validate() override;
  Paths FillEndpointSettings(Settings& settings) override { return fill_(value_, parsed_values_, settings); }

 private:
  StringFill fill_;
  Bounds bounds_;
  std::shared_ptr<Parser> parser_;
  std::vector<std::string> parsed_values_;
  std::string value_;
};

// The value names a file whose whole content, a final line end included,
// is the value.
class IndirectStringFlag : public FlagBase {
 public:
  // `fills` gives the field the file's text fills, which tells whether the
  // text is a certificate (cmdcommon::CheckFileContent) and, when the text is
  // refused, whether it is a secret, whose bad byte is told by its place
  // alone.
  IndirectStringFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
                     TableCheck check_conflicts, StringFill fill,
                     std::function<const google::protobuf::FieldDescriptor*()> fills, Bounds bounds = {});
  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override;
  Error Validate() override;
  Paths FillEndpointSettings(Settings& settings) override { return fill_(value_, {}, settings); }

 private:
  StringFill fill_;
  std::function<const google::protobuf::FieldDescriptor*()> fills_;
  Bounds bounds_;
  std::string file_path_;
  std::string value_;
};

// One value per occurrence, commas kept.
class RepeatedStringFlag : public FlagBase {
 public:
  RepeatedStringFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
                     TableCheck check_conflicts, RepeatedFill fill, Bounds bounds = {},
                     std::shared_ptr<Parser> item_parser = nullptr);
  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override;
  Error Validate() override;
  Paths FillEndpointSettings(Settings& settings) override { return fill_(value_, parsed_values_, settings); }

 private:
  RepeatedFill fill_;
  Bounds bounds_;
  std::shared_ptr<Parser> item_parser_;
  std::vector<std::vector<std::string>> parsed_values_;
  std::vector<std::string> value_;
};

class Int64Flag : public FlagBase {
 public:
  Int64Flag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
            TableCheck check_conflicts, Int64Fill fill, Bounds bounds = {});
  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override;
  Error Validate() override;
  Paths FillEndpointSettings(Settings& settings) override { return fill_(value_, settings); }

 private:
  Int64Fill fill_;
  Bounds bounds_;
  int64_t value_ = 0;
};

class BoolFlag : public FlagBase {
 public:
  BoolFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted, TableCheck check_conflicts,
           BoolFill fill);
  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override;
  Error Validate() override { return nullptr; }
  Paths FillEndpointSettings(Settings& settings) override { return fill_(value_, settings); }

 private:
  BoolFill fill_;
  bool value_ = false;
};

// "Primary-Key" -> "primary_key".
std::string CanonizeSchemaObjectType(const std::string& text);
// Sets the enumeration field of that name to the value numbered `number`;
// false, and nothing changed, when the message has no such field.
bool SetEnumFieldByName(google::protobuf::Message& message, const std::string& field, int number);
// The field names of the message, in declaration order.
std::vector<std::string> ListMessageFields(const google::protobuf::Descriptor* descriptor);

}  // namespace cli::public_::zedoradeduve::endpoint
