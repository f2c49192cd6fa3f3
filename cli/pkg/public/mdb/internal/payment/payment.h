// The payment confirmation of a paid engine: `--confirm-payment`, without
// which a command that would debit the account (create, restore, start, a
// change of resources) prints the notice and sends nothing.
//
//   spec.extras = {payment::Confirmation()};   // asked right before the call
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/resourcecmd/extra.h"

namespace cli::public_::mdb::payment {

class Confirmation : public resourcecmd::Extra {
 public:
  // `trigger`: a string field of the request (a dotted path) that asks for
  // the confirmation only when it is not empty; empty: always asked.
  explicit Confirmation(std::string trigger = "") : trigger_(std::move(trigger)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override;
  fendral::errors::Error Apply(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                               const config::Config& config, google::protobuf::Message& request) override;
  std::vector<std::string> Paths() const override { return {}; }

  // Nothing when confirmed; else the notice on the process's standard
  // output (in every output format, not in the trace log) and the plain
  // error "confirm-payment flag was not passed".
  fendral::errors::Error Ensure() const;

 private:
  std::string trigger_;
  bool confirmed_ = false;
};

// The notice, without indentation, the public edition's documentation
// address in its pricing line.
std::string Notice();

}  // namespace cli::public_::mdb::payment
