// delete and the other verbs of one call per named object, and their loop.
#include "cli/pkg/resourcecmd/each_cmds.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/resourcecmd/kind_cmd.h"

namespace cli::resourcecmd::internal {

// The returned function holds references to both parameters, so `args` and `announce` must outlive
// the loop that calls it. Argument i has to belong to request i. With one argument or none it
// gives "", which the loop takes as no line; for the arguments a and b and the default text, index
// 1 gives "'b' is deleting".
std::function<std::string(size_t i)> DeletingLine(const framework::Args& args, const std::string& announce) {
  return [&args, &announce](size_t i) {
    // The text is known only at run time, so it needs fmt::runtime; a malformed one throws here,
    // and only when several objects are named.
    return args.size() > 1 ? fmt::format(fmt::runtime(announce), args[i]) : std::string();
  };
}

namespace {

// Resolves the named objects, builds every request and only then starts sending. BindFlags must
// come before Run, which relies on the `syncer_` and the flag bindings set up there.
class DeleteCmd : public KindCmd {
 public:
  // `args_` is built from the base's `kind_`, because `kind` has already been moved from by then.
  DeleteCmd(Kind kind, DeleteSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        wait_(spec.wait),
        announce_(spec.announce),
        announce_line_(std::move(spec.announce_line)),
        quiet_(spec.quiet),
        ignored_(spec.ignored),
        on_interrupt_(spec.on_interrupt),
        response_(std::move(spec.response)),
        args_(kind_),
        fields_(std::move(spec.fields)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, args_);
    if (ignored_ != nullptr) {
      flags::CommandLineFlags flags(fs);
      // The result is held in a member, but Run never reads it, so these flags do not change the
      // requests.
      ignored_arg_ = ignored_->BindArg(flags);
    }
    fields_.BindFlags(fs, Method());
    syncer_ = opwait::Syncer::Named(response_);
    // Without a wait Run never uses the syncer, so --async is not offered.
    if (wait_) syncer_.BindFlags(fs);
    args_.BindName(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(args_.Check(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = args_.Resolvers(config_, args);
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    ORU_ASSIGN_OR_RETURN(std::vector<Call> calls,
                         EachRequest<Call>(args_.IDs(), [&](const std::string& id) -> Result<Call> {
                           Call call(Method());
                           ORU_RETURN_IF_ERROR(FillObject(args_, call.request(), id));
                           ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
                           return call;
                         }));
    auto send = [&](const Call& call) { return call.SendForOperation(ctx, *sdk_); };
    if (wait_) {
      auto result = EachOperation(ctx, deps, calls, syncer_, send,
                                  announce_ ? DeletingLine(args, announce_line_) : nullptr, on_interrupt_);
      // Only a success is silenced: an error still reaches the caller, while an operation left by
      // --async or an interrupted wait is dropped as well.
      if (quiet_ && result.ok()) return encoder::Value();
      return result;
    }
    // The operation that comes back is discarded and only the error counts. The first failure
    // returns at once: earlier objects have been acted on, later ones get no call.
    for (const Call& call : calls) ORU_RETURN_IF_ERROR(send(call).error());
    return encoder::Value();
  }

  std::vector<MethodUse> Uses() const override {
    // A listed type is given only where Run can return responses; with `wait_` off or `quiet_` on,
    // a successful run returns an empty value.
    MethodUse use{.method = Method(),
                  .request_fields = ObjectFields(kind_),
                  .listed_type = wait_ && !quiet_ ? ListedResponse(response_) : ""};
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    for (const TypedField& row : fields_.Typed()) use.typed_fields.push_back(row);
    return {use};
  }

 private:
  bool wait_;
  bool announce_;
  std::string announce_line_;
  bool quiet_;
  const resolver::Description* ignored_;
  OnInterrupt on_interrupt_;
  std::string response_;
  std::shared_ptr<resolver::Arg> ignored_arg_;
  pieces::ObjectArgs args_;
  pieces::FieldValues fields_;
  opwait::Syncer syncer_;
};

// Follows the path of a waiting delete, without extra rows or a quiet mode. It leaves
// EachOperation's last parameter at its default, so an interrupted wait ends the loop.
class ActionEachCmd : public KindCmd {
 public:
  ActionEachCmd(Kind kind, EachSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        progress_(std::move(spec.progress)),
        response_(std::move(spec.response)),
        args_(kind_) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, args_);
    syncer_ = opwait::Syncer::Named(response_);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = args_.Resolvers(config_, args);
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    ORU_ASSIGN_OR_RETURN(std::vector<Call> calls,
                         EachRequest<Call>(args_.IDs(), [&](const std::string& id) -> Result<Call> {
                           Call call(Method());
                           ORU_RETURN_IF_ERROR(FillObject(args_, call.request(), id));
                           return call;
                         }));
    auto send = [&](const Call& call) { return call.SendForOperation(ctx, *sdk_); };
    return EachOperation(ctx, deps, calls, syncer_, send, [&](size_t i) {
      // With `progress_` "stopping" and the arguments a and b, index 0 gives "'a' is stopping"; a
      // single object gets no line.
      return args.size() > 1 ? fmt::format("'{}' is {}\n", args[i], progress_) : std::string();
    });
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(), .request_fields = ObjectFields(kind_), .listed_type = ListedResponse(response_)}};
  }

 private:
  std::string progress_;
  std::string response_;
  pieces::ObjectArgs args_;
  opwait::Syncer syncer_;
};

}  // namespace

namespace gp = google::protobuf;
using encoder::MessagePtr;

// Object i + 1 is sent only after the wait for object i has returned. An error from sending or
// waiting returns at once, and the results kept so far are not reported with it.
Result<encoder::Value> OperationLoop(const framework::Context& ctx, framework::Deps& deps, size_t n,
                                     opwait::Syncer& syncer, const SendAt& send,
                                     const std::function<std::string(size_t i)>& announce, OnInterrupt on_interrupt) {
  // The responses of finished operations (the objects deleted) and the
  // operations themselves (--async, or a wait the user interrupted), in
  // argument order.
  std::vector<MessagePtr> kept;
  for (size_t i = 0; i < n; ++i) {
    if (announce) {
      const std::string line = announce(i);
      // A failed write of this progress line is ignored, so that it cannot keep the operation from
      // being sent.
      if (!line.empty()) (void)deps.Stderr().Write(line);
    }
    auto waiter = syncer.Sync(ctx, deps);
    ORU_ASSIGN_OR_RETURN(encoder::Value result, waiter.Wait(send(i)));
    if (result.empty()) continue;
    // A finished wait yields a response, so a message that is still the operation itself marks an
    // interrupted one. Under --async an operation is the normal result, which is why the type
    // alone cannot decide.
    const bool interrupted =
        !syncer.Async() && result.message()->GetDescriptor() == opwait::OperationMessage::descriptor();
    // Responses kept from earlier objects are left out of this result.
    if (interrupted && on_interrupt == OnInterrupt::kEnd) return encoder::Value::Of(result.message());
    kept.push_back(result.message());
  }
  if (kept.empty()) return encoder::Value();
  if (kept.size() == 1) return encoder::Value::Of(kept.front());
  // Types are compared by descriptor address. Two responses of one type make a list; a response
  // beside an interrupted operation makes a mixed value. `type` is read before `kept` is moved
  // away.
  const gp::Descriptor* type = kept.front()->GetDescriptor();
  for (const MessagePtr& m : kept) {
    if (m->GetDescriptor() != type) return encoder::Value::Mixed(std::move(kept));
  }
  return encoder::Value::List(type, std::move(kept));
}

}  // namespace cli::resourcecmd::internal

namespace cli::resourcecmd {

std::shared_ptr<framework::BindRunner> ActionEach(const Kind& kind, EachSpec spec) {
  return std::make_shared<internal::ActionEachCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Delete(const Kind& kind, DeleteSpec spec) {
  return std::make_shared<internal::DeleteCmd>(kind, spec);
}

}  // namespace cli::resourcecmd
