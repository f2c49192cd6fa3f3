// --full, choosing the view a get or list asks for, and --file, the whole
// request of a create or update from a file.
#pragma once

#include <string>

#include <google/protobuf/message.h>

#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Error;

// --full choosing the view a get or list asks for.
class ViewFlag {
 public:
  explicit ViewFlag(FullView view) : view_(std::move(view)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  void Apply(google::protobuf::Message& request) const;
  // Adds the view field to what the command sets.
  void Report(MethodUse& use) const;

 private:
  FullView view_;
  bool full_ = false;
};

// --file of a create or update: the whole request from a YAML or JSON file,
// no other flag of the command given beside it (global flags do not count).
class RequestFile {
 public:
  explicit RequestFile(std::string usage) : usage_(std::move(usage)) {}
  // Binds --file, when the command has one.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // Whether a file was named.
  bool given() const { return fs_ != nullptr && !loader_.filepath.empty(); }
  // Fills the request from the file after checking that no other flag was
  // given.
  Error Load(google::protobuf::Message& request) const;

 private:
  std::string usage_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  cmdcommon::RequestLoader loader_;
};

}  // namespace cli::resourcecmd::pieces
