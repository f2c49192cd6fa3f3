// Flags and spec properties bound to protobuf enumerations: the user types a
// value name in any case with "-" or "_" between words (rsa-2048, RSA_2048)
// and the variable gets its number; help lists the names from the schema.
//
//   zarvok::cloud::kms::v1::Algorithm algorithm;
//   TrimmedEnumVar(flags, &algorithm, "algorithm", Algorithm::ALGORITHM_UNSPECIFIED, "Key algorithm.");
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_enum_reflection.h>
#include <google/protobuf/message.h>
#include <google/protobuf/repeated_field.h>

#include "cli/pkg/flags/binding.h"
#include "pkg/cmdline/flag.h"

namespace cli::flags {

// One enumeration variable: its type and how to read and write its number.
struct EnumTarget {
  const google::protobuf::EnumDescriptor* descriptor = nullptr;
  std::function<int()> get;
  std::function<void(int)> set;

  template <class E>
  static EnumTarget Of(E* var) {
    static_assert(google::protobuf::is_proto_enum<E>::value, "expect pointer to enum");
    return {google::protobuf::GetEnumDescriptor<E>(), [var] { return static_cast<int>(*var); },
            [var](int n) { *var = static_cast<E>(n); }};
  }
  // A singular enumeration field of a message; anything else aborts.
  static EnumTarget Field(google::protobuf::Message* message, std::string_view field_name);
};

// A list of enumeration values.
struct EnumListTarget {
  const google::protobuf::EnumDescriptor* descriptor = nullptr;
  std::function<size_t()> size;
  std::function<int(size_t)> at;
  std::function<void()> reset;
  std::function<void(int)> append;

  template <class E>
  static EnumListTarget Of(std::vector<E>* var) {
    static_assert(google::protobuf::is_proto_enum<E>::value, "the target must be a list of an enumeration type");
    return {google::protobuf::GetEnumDescriptor<E>(), [var] { return var->size(); },
            [var](size_t i) { return static_cast<int>((*var)[i]); }, [var] { var->clear(); },
            [var](int n) { var->push_back(static_cast<E>(n)); }};
  }
  // A repeated enumeration field as generated code exposes it.
  static EnumListTarget Of(google::protobuf::RepeatedField<int>* var, const google::protobuf::EnumDescriptor* type);
};

// The values of one enumeration, sorted by number.
class EnumInfos {
 public:
  struct Info {
    std::string name;
    std::string alias;  // the name without the prefix common to all, or empty
    int number = 0;
  };

  explicit EnumInfos(const google::protobuf::EnumDescriptor* descriptor);
  // Gives every value its name without the prefix common to all names.
  void SetAliasWithoutCommonPrefix();

  // The number of the first value whose name or alias is `text`.
  std::optional<int> Number(std::string_view text) const;
  // The alias of the first value with that number, or its name.
  std::optional<std::string> AliasOrName(int number) const;
  // Quoted user forms ('rsa-2048') of names and aliases, unspecified values left out.
  void UserStrings(std::vector<std::string>* names, std::vector<std::string>* aliases) const;
  // " Values: 'a', 'b'", appended to usage texts.
  std::string ValuesText() const;

  const std::vector<Info>& infos() const { return infos_; }

 private:
  std::vector<Info> infos_;
};

// RSA_2048 -> rsa-2048, and back.
std::string EnumUserForm(std::string_view name);
std::string EnumNameFromUser(std::string_view text);

class EnumValue : public pkg::cmdline::FlagValue {
 public:
  EnumValue(EnumTarget target, bool aliases);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "string"; }

  const EnumInfos& infos() const { return infos_; }

 private:
  EnumTarget target_;
  EnumInfos infos_;
};

class EnumListValue : public pkg::cmdline::FlagValue {
 public:
  explicit EnumListValue(EnumListTarget target);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return ""; }

 private:
  EnumListTarget target_;
  EnumInfos infos_;
  bool set_ = false;
};

struct EnumOptions {
  // The usage text already names the values: do not append them.
  bool ignore_values_in_usage = false;
};
inline constexpr EnumOptions IgnoreValuesInUsage() { return EnumOptions{.ignore_values_in_usage = true}; }

// Store `def` into the target and register the flag; the usage gets the list
// of values appended unless told otherwise. TrimmedEnumVar also accepts every
// name without the prefix common to all names (ssd for DISK_TYPE_SSD).
void EnumVar(SetVar& fs, EnumTarget target, std::string_view name, int def, std::string_view usage,
             EnumOptions options = {});
void TrimmedEnumVar(SetVar& fs, EnumTarget target, std::string_view name, int def, std::string_view usage,
                    EnumOptions options = {});
// A null `def` leaves the target as it is.
void EnumListVar(SetVar& fs, EnumListTarget target, std::string_view name, const std::vector<int>* def,
                 std::string_view usage);

template <class E>
void EnumVar(SetVar& fs, E* target, std::string_view name, E def, std::string_view usage, EnumOptions options = {}) {
  EnumVar(fs, EnumTarget::Of(target), name, static_cast<int>(def), usage, options);
}
template <class E>
void TrimmedEnumVar(SetVar& fs, E* target, std::string_view name, E def, std::string_view usage,
                    EnumOptions options = {}) {
  TrimmedEnumVar(fs, EnumTarget::Of(target), name, static_cast<int>(def), usage, options);
}
// No default (nullopt) leaves the target as it is.
template <class E>
void EnumListVar(SetVar& fs, std::vector<E>* target, std::string_view name,
                 std::optional<std::vector<std::type_identity_t<E>>> def,
                 std::string_view usage) {
  if (def) *target = std::move(*def);
  EnumListVar(fs, EnumListTarget::Of(target), name, nullptr, usage);
}

}  // namespace cli::flags
