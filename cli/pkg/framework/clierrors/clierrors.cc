/*
 * Builds and takes apart the error kinds that decide what a user is shown: user errors made of
 * message lines, RPC errors, and errors that carry an operation id. The kinds are private to this
 * code, so callers make them through the functions at the end and recognise them through its
 * tests. Adding a message to an error turns it into a user error, with the old messages kept below
 * the new one. Whether trace ids or a trace log are wanted depends on the outermost error.
 */
#include "cli/pkg/framework/clierrors/clierrors.h"

#include <memory>

#include "pkg/genutil/utf8.h"
#include "pkg/grpcstatus/status.h"

namespace cli::framework::clierrors {

namespace {

// Holds its messages from the outermost to the innermost and prints one on each line. There is at
// least one in each error made here, which AddToMessageText relies on.
class clientSideError : public fendral::errors::ErrorValue {
 public:
  explicit clientSideError(std::vector<std::string> msgs, Error refused_text = nullptr)
      : msgs_(std::move(msgs)), refused_text_(std::move(refused_text)) {}
  std::string Text() const override {
    std::string out;
    for (size_t i = 0; i < msgs_.size(); ++i) {
      if (i > 0) out += '\n';
      out += msgs_[i];
    }
    return out;
  }
  const std::vector<std::string>& msgs() const { return msgs_; }
  // Text refused for not being UTF-8 stays reachable behind the messages
  // made around it, so that the run can name the flag or argument it came
  // from (pkg::genutil::FindInvalidUTF8).
  Error Unwrap() const override { return refused_text_; }

 private:
  std::vector<std::string> msgs_;
  Error refused_text_;
};

// What a user error made around `err` keeps of it beside its messages.
Error RefusedText(const Error& err) { return err ? pkg::genutil::FindInvalidUTF8(err) : nullptr; }

class quotingClientSideError : public clientSideError, public pkg::strutil::QuotesInput {
 public:
  // The base class is built before `pieces_`, so the pieces are joined into the message while the
  // parameter still holds them, and moved afterwards.
  explicit quotingClientSideError(std::vector<pkg::strutil::TextPiece> pieces)
      : clientSideError({pkg::strutil::JoinPieces(pieces)}), pieces_(std::move(pieces)) {}
  const std::vector<pkg::strutil::TextPiece>& pieces() const override { return pieces_; }
  // The copy has the same kind as this error, so replacing pieces, for instance to hide a secret,
  // leaves it a user error.
  Error WithPieces(std::vector<pkg::strutil::TextPiece> pieces) const override {
    return std::make_shared<quotingClientSideError>(std::move(pieces));
  }

 private:
  std::vector<pkg::strutil::TextPiece> pieces_;
};

// Marks an error as coming from an RPC without changing its text. The wrapped error stays
// reachable through both Cause and Unwrap.
class rpcError : public fendral::errors::ErrorValue {
 public:
  explicit rpcError(Error err) : err_(std::move(err)) {}
  std::string Text() const override { return fendral::errors::TextOf(err_); }
  bool IsCauser() const override { return true; }
  Error Cause() const override { return err_; }
  Error Unwrap() const override { return err_; }
  const Error& wrapped() const { return err_; }

 private:
  Error err_;
};

// Adds the operation's id to the end of the text, while the status it reports is that of the
// wrapped error.
class operationError : public fendral::errors::ErrorValue {
 public:
  operationError(Error err, std::string id) : err_(std::move(err)), operation_id_(std::move(id)) {}
  std::string Text() const override { return fendral::errors::TextOf(err_) + "; operation-id: " + operation_id_; }
  bool IsCauser() const override { return true; }
  Error Cause() const override { return err_; }
  bool HasStatusAccessor() const override { return true; }
  std::optional<pkg::grpcstatus::Status> GRPCStatus() const override {
    auto [st, found] = pkg::grpcstatus::FromError(err_);
    if (!found) return std::nullopt;
    return st;
  }
  const std::string& operation_id() const { return operation_id_; }

 private:
  Error err_;
  std::string operation_id_;
};

std::string MessageFromError(const Error& err) {
  auto [st, found] = pkg::grpcstatus::FromError(err);
  // With a status, its message alone is used and the rest of the error's text is left out.
  if (found) return st ? st->message : "";
  return fendral::errors::TextOf(err);
}

std::vector<std::string> AppendString(const Error& err, std::string message) {
  std::vector<std::string> msgs{std::move(message)};
  if (!err) return msgs;
  // The messages of a user error are copied one by one, so the list stays flat: "a" put before an
  // error with "b" and "c" gives three lines. Other errors add a single message.
  if (auto* u = dynamic_cast<const clientSideError*>(err.get())) {
    msgs.insert(msgs.end(), u->msgs().begin(), u->msgs().end());
  } else {
    msgs.push_back(MessageFromError(err));
  }
  return msgs;
}

}  // namespace

Error New(std::string message) { return std::make_shared<clientSideError>(std::vector<std::string>{std::move(message)}); }

Error NewQuoting(std::vector<pkg::strutil::TextPiece> pieces) {
  return std::make_shared<quotingClientSideError>(std::move(pieces));
}

Error WithMessage(const Error& err, std::string message) {
  return std::make_shared<clientSideError>(AppendString(err, std::move(message)), RefusedText(err));
}

Error WithOperationMessage(const Error& err, std::string message) {
  // A null error also takes this way, and the result then holds the new message alone.
  if (dynamic_cast<const operationError*>(err.get()) == nullptr) return clierrors::WithMessage(err, std::move(message));
  // The full text is used because the status message alone would lose the operation id.
  return std::make_shared<clientSideError>(std::vector<std::string>{std::move(message), err->Text()});
}

Error AddToMessageText(const Error& err, const std::string& prefix) {
  std::vector<std::string> msgs = clierrors::ExtractMessages(err);
  // The prefix joins the first line and the lines below stay as they are: "p" before "a" and "b"
  // gives "p a", then "b".
  msgs[0] = prefix + " " + msgs[0];
  return std::make_shared<clientSideError>(std::move(msgs), RefusedText(err));
}

Error WrapRPCError(Error err) { return std::make_shared<rpcError>(std::move(err)); }

Error WithOperationID(Error err, std::string operation_id) {
  return std::make_shared<operationError>(std::move(err), std::move(operation_id));
}

// Looks at the outermost error and not at its causes. A quoting error counts too, as it derives
// from clientSideError, and a null error gives false.
bool IsClientSideError(const Error& err) { return dynamic_cast<const clientSideError*>(err.get()) != nullptr; }

bool IsRPCError(const Error& err) { return dynamic_cast<const rpcError*>(err.get()) != nullptr; }

Error Visit(const Error& err, const std::function<bool(const Error&)>& visitor) {
  // The walk follows Cause and not Unwrap, and ends at the error the visitor answers false for, or
  // at the last one. The visitor runs before the null test, so it must accept a null error.
  Error cur = err;
  while (visitor(cur) && cur && cur->IsCauser()) cur = cur->Cause();
  return cur;
}

std::string OperationID(const Error& err) {
  // The visitor stops at the first operationError, so of several nested ids the outermost is
  // returned. If there is none, the walk ends at another kind of error and the cast below gives
  // null.
  Error found = clierrors::Visit(err, [](const Error& e) { return dynamic_cast<const operationError*>(e.get()) == nullptr; });
  if (auto* op = dynamic_cast<const operationError*>(found.get())) return op->operation_id();
  return "";
}

std::vector<std::string> ExtractMessages(const Error& err) {
  if (auto* u = dynamic_cast<const clientSideError*>(err.get())) return u->msgs();
  return {MessageFromError(err)};
}

bool NeedTraceIDs(const Error& err) {
  auto* rpc = dynamic_cast<const rpcError*>(err.get());
  if (rpc == nullptr) return false;
  auto [st, found] = pkg::grpcstatus::FromError(rpc->wrapped());
  // An RPC error without a status says nothing about its code, so its trace ids are wanted.
  if (!found) return true;
  using pkg::grpcstatus::Code;
  // A status that was found but is empty counts as kOk, which is none of the three codes below, so
  // the answer is true.
  Code code = st ? st->code : Code::kOk;
  return code != Code::kInvalidArgument && code != Code::kAlreadyExists && code != Code::kFailedPrecondition;
}

bool NeedTraceLog(const Error& err) {
  // A dial error wants the log even when it is not an RPC error, and trace ids are not asked for
  // on its account.
  return NeedTraceIDs(err) || dynamic_cast<const DialErrorMarker*>(err.get()) != nullptr;
}

}  // namespace cli::framework::clierrors
