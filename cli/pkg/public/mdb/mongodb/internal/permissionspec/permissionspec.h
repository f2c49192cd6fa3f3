// One permission of a MongoDB user: a database and the roles granted in it.
// It binds itself on a command's flags (`--database`, `--role`, repeatable)
// or as keys of a key=value spec (`--permission database=db1,role=[read,readWrite]`,
// the role key repeatable too).
#pragma once

#include <google/protobuf/message.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/keyvalue/flag_set.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::mdb::mongodb::permissionspec {

// What a Spec binds itself on.
class FlagSet {
 public:
  virtual ~FlagSet() = default;
  virtual void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) = 0;
  virtual void StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                              std::string_view usage) = 0;
};

// The two sets it is bound on.
class CommandLine : public FlagSet {
 public:
  explicit CommandLine(pkg::cmdline::FlagSet& fs) : fs_(fs) {}
  void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override;
  void StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                      std::string_view usage) override;

 private:
  pkg::cmdline::FlagSet& fs_;
};
class KeyValue : public FlagSet {
 public:
  explicit KeyValue(keyvalue::FlagSet& fs) : fs_(fs) {}
  void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override;
  void StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                      std::string_view usage) override;

 private:
  keyvalue::FlagSet& fs_;
};

struct Spec {
  std::string DatabaseName;
  std::vector<std::string> Roles;

  // "database", then "role".
  void BindFlags(FlagSet& fs);
  // The permission into `out` (a Permission message: database_name,
  // roles); an empty database is the user error "'database' is empty".
  fendral::errors::Error Permission(google::protobuf::Message& out) const;
};

}  // namespace cli::public_::mdb::mongodb::permissionspec
