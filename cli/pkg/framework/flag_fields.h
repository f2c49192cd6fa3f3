// The request fields a command object's flags fill, and the one rule that
// makes a flag secret by them: where the framework binds the flags of a
// command object that tells its fields, a flag filling a field the logs mask
// (or a message holding one) is a secret flag.
//
//   class VersionCreate : public framework::BindRunner, public framework::FillsFields { ... };
//   framework::BindFlagsOf(runner, fs);  // --environment is secret: it fills a masked map
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "pkg/cmdline/flag.h"

namespace cli::framework {

// A flag of a command object and a field of a call's request that its value
// fills, or whose value it builds (the container flags write the declaration
// that is one metadata value).
struct FlagField {
  std::string flag;
  std::string method;  // "package.Service.Method"
  // Dotted, in the method's request; "specs[].password" is a field of an
  // element of a repeated message field.
  std::string path;
};

// A command object that tells which request fields its flags fill.
class FillsFields {
 public:
  virtual ~FillsFields() = default;
  virtual std::vector<FlagField> FlagFields() const = 0;

  // Whether a field that the flag `flag` fills binds a secret (FillsSecret).
  // FlagFields is asked when this or FillsTextField is first asked, and
  // each flag's answer to each question is kept once it is made.
  bool FillsSecretField(const std::string& flag) const;
  // Whether a field that the flag `flag` fills takes text (FillsText).
  bool FillsTextField(const std::string& flag) const;

 private:
  struct Answers;
  // The kept answer of `flag` to one question (`secret`: whether it fills a
  // secret; else whether it fills text), made on its first ask.
  bool Answer(const std::string& flag, bool secret) const;
  mutable std::shared_ptr<Answers> answers_;
};

// Whether a value filling the request field at the dotted `path` of `method`
// is a secret: the logs mask the field's values, or its messages hold
// anything masked (pkg::logutil::BindsSecret). False for a method or a path
// the schemas lack.
bool FillsSecret(std::string_view method, std::string_view path);

// Whether a value filling the request field at the dotted `path` of `method`
// is text, which the service takes as UTF-8 only: a string field, one
// element of a list of them, a map whose values are strings, or a message
// whose every field is text so (a wrapper, a key and value pair). False for
// bytes, numbers, any other message, and a method or a path the schemas lack.
bool FillsText(std::string_view method, std::string_view path);

// Binds the command object's flags into `fs`. When the object FillsFields,
// each of its flags is secret wherever a field it fills is a secret
// (FillsSecret), besides any secrecy of its own, and its value must be
// UTF-8 wherever a field it fills takes text (FillsText): a value that is
// not is refused as the line is parsed, before the command runs. Both are
// asked when wanted (pkg::cmdline::IsSecret, a value that is not UTF-8), so
// that a run that never gives the flag, or a help text, asks the object and
// the schemas nothing. The flags ask the object itself, which must outlive
// them as the variables they set do.
void BindFlagsOf(const std::shared_ptr<BindRunner>& runner, pkg::cmdline::FlagSet& fs);

}  // namespace cli::framework
