// Calls by method name of a kind's service, and the items of a list read
// through them page by page.
//
//   pieces::Call call(pieces::MethodName(kind, "Get"));
//   ORU_ASSIGN_OR_RETURN(auto reply, call.Send(ctx, *sdk));
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Result;
using MessagePtr = encoder::MessagePtr;

// "package.Service.Method"; aborts when the pool has no such method (the
// tables are checked by the tree's self-check).
std::string MethodName(const Kind& kind, const std::string& method);
const google::protobuf::MethodDescriptor* MethodOrDie(const std::string& full_name);

// One call by method name with a fresh request of its input type.
class Call {
 public:
  explicit Call(std::string method_full_name);
  google::protobuf::Message& request() { return *request_; }
  const google::protobuf::Message& request() const { return *request_; }
  Result<MessagePtr> Send(const framework::Context& ctx, sdk::SDK& sdk) const;
  // For a method that returns an operation.
  Result<::zarvok::cloud::operation::Operation> SendForOperation(const framework::Context& ctx, sdk::SDK& sdk) const;

 private:
  std::string method_;
  std::unique_ptr<google::protobuf::Message> request_;
};

// Pages through a List-style method as the generated iterators do: up to `n`
// items (all for 0, none for a negative n), each page asking for what is
// still wanted, at most 1000. With kOnePage: one call with page_size `n`
// as given, and that page's items.
Result<encoder::Value> TakeItems(const framework::Context& ctx, sdk::SDK& sdk, const std::string& method,
                                 const google::protobuf::Message& request, const std::string& items_field, int64_t n,
                                 Paging paging = Paging::kAll);

// For kTake, "limit must be positive" unless the limit is 1 or more; the
// lists of one object's items check it once the SDK is taken, before the
// configuration is and the object resolved.
fendral::errors::Error CheckLimit(int64_t limit, Paging paging);
// Binds --limit with the default of the paging: 2^32 for kTake, else 1000.
void BindLimit(pkg::cmdline::FlagSet& fs, listcmd::LimitFlag& limit, Paging paging);

}  // namespace cli::resourcecmd::pieces
