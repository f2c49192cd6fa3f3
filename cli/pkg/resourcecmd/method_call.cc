// Calls by method name, and the items of a list read through them page by page.
#include "cli/pkg/resourcecmd/method_call.h"

#include <algorithm>
#include <limits>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "fendral/errors/wrapper.h"
#include "pkg/fatal/fatal.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/pkg/grpcclient/page_walk.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace cli::resourcecmd::pieces {

namespace gp = google::protobuf;

// Calls API methods by their full name: the registry supplies the descriptors, requests are built
// from prototypes and DynamicCall sends them. Call handles a single request, while TakeItems reads
// the repeated field of a list reply in the way its Paging value asks for. A method or items field
// that the registry does not know aborts the program, whereas failures of a run come back as
// errors. Listed items point into their reply pages and keep them alive, so no item is copied.
std::string MethodName(const Kind& kind, const std::string& method) { return kind.service + "." + method; }

// The names are put together by the commands' own code, so an unknown one is treated as a
// programming error and callers need no null check.
const gp::MethodDescriptor* MethodOrDie(const std::string& full_name) {
  const gp::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(full_name);
  if (m == nullptr) pkg::fatal::Abort("resource command: no method " + full_name);
  return m;
}

// The body reads method_, as the parameter has already been moved from. The prototype is shared
// and constant; New gives this Call an empty request of its own to fill.
Call::Call(std::string method_full_name) : method_(std::move(method_full_name)) {
  const gp::Message* prototype = pkg::protoregistry::Prototype(MethodOrDie(method_)->input_type()->full_name());
  request_.reset(prototype->New());
}

// The request is only read, so the same Call can be sent again.
Result<MessagePtr> Call::Send(const framework::Context& ctx, sdk::SDK& sdk) const {
  ORU_ASSIGN_OR_RETURN(auto call, sdk::reflectcall::DynamicCall::For(method_));
  ORU_ASSIGN_OR_RETURN(auto reply, call.Invoke(ctx, sdk, *request_, {}));
  return MessagePtr(std::move(reply));
}

// The reply is held as a plain Message and copied into the typed one. CopyFrom needs both to be of
// the same type, so this is only for methods that return an Operation.
Result<::zarvok::cloud::operation::Operation> Call::SendForOperation(const framework::Context& ctx,
                                                                     sdk::SDK& sdk) const {
  ORU_ASSIGN_OR_RETURN(MessagePtr reply, Send(ctx, sdk));
  ::zarvok::cloud::operation::Operation op;
  op.CopyFrom(*reply);
  return op;
}

namespace {

// The page size is --limit or a part of it; a 32-bit field refuses a limit
// it cannot hold rather than taking its low bits.
fendral::errors::Error SetPageSize(gp::Message& req, const gp::FieldDescriptor* size_field, int64_t size) {
  // A request type without a page size field is sent without one, and that is no error.
  if (size_field == nullptr) return nullptr;
  if (size_field->cpp_type() != gp::FieldDescriptor::CPPTYPE_INT32) {
    req.GetReflection()->SetInt64(&req, size_field, size);
    return nullptr;
  }
  // A size of 3000000000 is above 2147483647, the largest 32-bit value, and is refused; a 64-bit
  // field would have taken it above.
  if (size < std::numeric_limits<int32_t>::min() || size > std::numeric_limits<int32_t>::max()) {
    return framework::clierrors::Newf("--limit: value {} is out of range", size);
  }
  req.GetReflection()->SetInt32(&req, size_field, static_cast<int32_t>(size));
  return nullptr;
}

// Appends up to `wanted` items of the page (all for a negative `wanted`);
// returns how many the page held.
// The items share the page, which lives as long as any of them.
int AppendItems(const std::shared_ptr<const gp::Message>& page, const gp::FieldDescriptor* items, int64_t wanted,
                std::vector<MessagePtr>& out) {
  const gp::Reflection* r = page->GetReflection();
  const int count = r->FieldSize(*page, items);
  // For a page of 5 items, `wanted` 2 reserves room for 2 more and -1 for all 5.
  out.reserve(out.size() + static_cast<size_t>(wanted < 0 ? count : std::min<int64_t>(count, wanted)));
  // A negative `wanted` only moves further from zero, so the page's end stops the loop. Each
  // pointer shares ownership of the page but points at one item inside it.
  for (int i = 0; i < count && wanted != 0; ++i, --wanted) out.emplace_back(page, &r->GetRepeatedMessage(*page, items, i));
  return count;
}

}  // namespace

Result<encoder::Value> TakeItems(const framework::Context& ctx, sdk::SDK& sdk, const std::string& method,
                                 const gp::Message& request, const std::string& items_field, int64_t n,
                                 Paging paging) {
  const gp::MethodDescriptor* m = MethodOrDie(method);
  const gp::FieldDescriptor* items = m->output_type()->FindFieldByName(items_field);
  // Checked before any call is sent, since AppendItems reads the field as repeated messages
  // without checking again.
  if (items == nullptr || !items->is_repeated() || items->message_type() == nullptr) {
    pkg::fatal::Abort("resource command: " + m->output_type()->full_name() + " has no repeated message field " +
                      items_field);
  }
  std::vector<MessagePtr> out;
  // After its stricter check kTake is read exactly like kAll, so the zero case further down can
  // only come from kAll.
  if (paging == Paging::kTake) {
    ORU_RETURN_IF_ERROR(CheckLimit(n, paging));
    paging = Paging::kAll;
  }
  // A negative count under kAll skips all calls and gives an empty list.
  if (paging != Paging::kAll || n >= 0) {
    ORU_ASSIGN_OR_RETURN(auto call, sdk::reflectcall::DynamicCall::For(method));
    // The paging fields are changed on this copy, as the caller's request is constant.
    std::unique_ptr<gp::Message> req(request.New());
    req->CopyFrom(request);
    const gp::FieldDescriptor* size_field = req->GetDescriptor()->FindFieldByName("page_size");
    // The request goes out as it was given: `n` is not used, and no further page is asked for.
    if (paging == Paging::kWhole) {
      ORU_ASSIGN_OR_RETURN(std::shared_ptr<const gp::Message> whole, call.InvokeShared(ctx, sdk, *req, {}));
      AppendItems(whole, items, -1, out);
      return encoder::Value::List(items->message_type(), std::move(out));
    }
    // Here `n` is only the page size requested. Whatever the reply holds is kept, even if that is
    // more than `n`.
    if (paging == Paging::kOnePage) {
      ORU_RETURN_IF_ERROR(SetPageSize(*req, size_field, n));
      ORU_ASSIGN_OR_RETURN(std::shared_ptr<const gp::Message> page, call.InvokeShared(ctx, sdk, *req, {}));
      AppendItems(page, items, -1, out);
      return encoder::Value::List(items->message_type(), std::move(out));
    }
    const gp::FieldDescriptor* token_field = req->GetDescriptor()->FindFieldByName("page_token");
    int64_t page_size = 1000;
    if (size_field != nullptr) {
      int64_t preset = size_field->cpp_type() == gp::FieldDescriptor::CPPTYPE_INT32
                           ? req->GetReflection()->GetInt32(*req, size_field)
                           : req->GetReflection()->GetInt64(*req, size_field);
      // A page size already set in the request replaces the 1000; zero counts as not set.
      if (preset != 0) page_size = preset;
    }
    // Zero means no practical limit: 4294967296 items.
    int64_t wanted = n == 0 ? int64_t{1} << 32 : n;
    sdk::grpcclient::PageWalk walk(method);
    // A request that already carries a token starts from that page.
    walk.Begin(token_field == nullptr ? "" : req->GetReflection()->GetString(*req, token_field));
    while (wanted > 0) {
      // For 2500 wanted items and pages of 1000, full replies lead to requests for 1000, 1000 and
      // 500.
      const int64_t size = wanted <= page_size ? wanted : page_size;
      ORU_RETURN_IF_ERROR(SetPageSize(*req, size_field, size));
      ORU_ASSIGN_OR_RETURN(std::shared_ptr<const gp::Message> page, call.InvokeShared(ctx, sdk, *req, {}));
      const int count = AppendItems(page, items, wanted, out);
      // `count` is the size of the page, not the number taken. If 500 are wanted and 700 arrive,
      // 500 are appended and the minimum keeps `wanted` at 0 rather than below it.
      wanted -= std::min<int64_t>(count, wanted);
      const gp::FieldDescriptor* next = page->GetDescriptor()->FindFieldByName("next_page_token");
      std::string token = next == nullptr ? "" : page->GetReflection()->GetString(*page, next);
      // An empty page ends the walk even if it brings a token. Without a token field in the
      // request there is no way to ask for the next page.
      if (count == 0 || token.empty() || token_field == nullptr) break;
      ORU_RETURN_IF_ERROR(walk.Follow(token));
      req->GetReflection()->SetString(req.get(), token_field, token);
    }
  }
  // The item type is passed along, so an empty list still knows what it is a list of.
  return encoder::Value::List(items->message_type(), std::move(out));
}

// Only kTake has a lower bound; under the other modes zero and negative limits pass.
fendral::errors::Error CheckLimit(int64_t limit, Paging paging) {
  if (paging == Paging::kTake && limit < 1) return fendral::errors::Plain("limit must be positive");
  return nullptr;
}

// CheckLimit refuses zero for kTake, so there zero cannot stand for "no limit"; the flag is given
// the same 4294967296 that TakeItems puts in place of zero.
void BindLimit(pkg::cmdline::FlagSet& fs, listcmd::LimitFlag& limit, Paging paging) {
  limit.BindFlags(fs, paging == Paging::kTake ? int64_t{1} << 32 : 1000);
}

}  // namespace cli::resourcecmd::pieces
