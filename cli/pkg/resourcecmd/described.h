// What a command object calls and fills, for the self-check of the whole
// command tree and for the secrecy of its flags: a command made by this
// package, or a hand-written one, is `Described` and lists its `MethodUse`s;
// a flag that fills a field the logs mask is a secret flag by them.
//
//   class ClusterCreateCmd : public framework::BindRunner, public Described {
//     std::vector<MethodUse> Uses() const override;
//   };
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/framework/flag_fields.h"
#include "cli/pkg/resourcecmd/field.h"

namespace cli::resourcecmd {

// What a command object built here calls and fills, for the self-check of
// the whole command tree.
struct MethodUse {
  std::string method;  // "package.Service.Method"
  // Paths set in the request; "deltas[].action" is a field of the one
  // element sent of a repeated message field.
  std::vector<std::string> request_fields;
  std::vector<std::string> reply_fields;                  // fields read from the reply
  std::vector<std::pair<std::string, std::string>> mask;  // flag -> mask path
  // The field-flag rows: each request path, the kind of value set there and
  // the row's flag, which fills the field (a file row's flag names the file
  // its value is read from).
  std::vector<TypedField> typed_fields;
  // The command's other flags that fill request fields: flag -> the path of
  // its field, as request_fields writes it. A flag whose value builds the
  // value of a field (a declaration written into one metadata value) names
  // that field.
  std::vector<std::pair<std::string, std::string>> fills;
  // The request path of the message the mask applies to, when not the
  // request itself ("update_host_specs[]": one mask in every element).
  std::string mask_of;
  // The reply's repeated message field whose elements the command prints as
  // a list ("instances"); "." for the replies themselves, a list when several
  // objects are named. Empty: no list of this call's messages.
  std::string listed;
  // The full name of the messages the command prints as a list when several
  // objects are named, where they are not the call's reply (the responses of
  // its operations).
  std::string listed_type;
};

// A command object that reports its uses; the self-check proves each of them
// against the descriptor pool, and where the framework binds the object's
// flags, a flag filling a field the logs mask is secret by them.
class Described : public framework::FillsFields {
 public:
  virtual std::vector<MethodUse> Uses() const = 0;
  // The fills of every use, and the flags of its field-flag rows but the
  // file rows'.
  std::vector<framework::FlagField> FlagFields() const final;
};

}  // namespace cli::resourcecmd
