/*
 * Checks how the three error kinds nest, by building small chains and comparing the texts,
 * statuses, ids and trace decisions read back from them. The outermost kind decides most results:
 * a call error lets the status below it through, while a user error keeps only messages and cuts
 * off status and operation id. The message and trace tests run tables of named cases, and the
 * others check single chains. No test needs a connection, since errors are made directly from
 * codes and plain texts.
 */
#include "cli/pkg/framework/clierrors/clierrors.h"

#include <gtest/gtest.h>

#include "api/pkg/grpc/util/status.h"
#include "api/pkg/log/field.h"
#include "fendral/errors/wrapper.h"
#include "pkg/grpcstatus/status.h"

namespace cli::framework::clierrors {
namespace {

using pkg::grpcstatus::Code;
using Msgs = std::vector<std::string>;

// Gives a bare status error, whose text and description differ: for kNotFound and "D" the text is
// "rpc error: code = NotFound desc = D" and the description just "D". The expected messages below
// depend on which of the two is taken.
Error Status(Code code, std::string desc) { return pkg::grpcstatus::Error(code, std::move(desc)); }

TEST(StatusFromErrorTest, CallErrorsPassTheStatusOnAndUserErrorsEndTheChain) {
  // The innermost status comes back unchanged, not with the outer text.
  auto root = pkg::grpcstatus::Error(Code::kNotFound, "no folder");
  // Puts two layers, log fields and a message, between the status and the call error, so the
  // lookup has to pass through several wrappers to reach it.
  auto chain = fendral::errors::WithMessage(fendral::errors::WrapFields(root, {api::log::String("k", "v")}), "m");
  auto [st, found] = api::grpc::util::StatusFromError(WrapRPCError(chain));
  EXPECT_TRUE(found);
  EXPECT_EQ(st.code, Code::kNotFound);
  EXPECT_EQ(st.message, "no folder");

  // A user error ends the chain: the status below it is lost.
  auto [lost, lost_found] = api::grpc::util::StatusFromError(clierrors::WithMessage(root, "u"));
  EXPECT_FALSE(lost_found);
  // With no status found, the returned one still carries a code, kInternal, so callers must look
  // at the flag to tell this from a real internal error.
  EXPECT_EQ(lost.code, Code::kInternal);
}

TEST(ClientSideErrorTest, MessageBuilding) {
  // Outer messages come first: "A" is put around "B", giving {"A", "B"}. Several cases in the
  // table reuse this error as their cause, so changing it changes their expected lists.
  Error ab = clierrors::WithMessage(clierrors::New("B"), "A");
  EXPECT_EQ(ExtractMessages(ab), (Msgs{"A", "B"}));
  EXPECT_EQ(ab->Text(), "A\nB");
  struct Case {
    const char* name;
    Error err;
    Msgs want;
  } cases[] = {
      // A missing cause still gives a user error of one message.
      {"no cause", clierrors::WithMessage(nullptr, "C"), {"C"}},
      {"no cause, formatted", clierrors::WithMessagef(nullptr, "C{}", 1), {"C1"}},
      {"newf", Newf("{}={}", "a", 1), {"a=1"}},
      {"around a user error", clierrors::WithMessage(ab, "C"), {"C", "A", "B"}},
      {"around a status error: its description", clierrors::WithMessage(Status(Code::kNotFound, "D"), "C"), {"C", "D"}},
      {"around a plain error: its text", clierrors::WithMessage(fendral::errors::Plain("T"), "C"), {"C", "T"}},
      {"around a wrapped status: the whole text",
       clierrors::WithMessage(fendral::errors::WithMessage(Status(Code::kNotFound, "D"), "ctx"), "C"),
       {"C", "ctx: rpc error: code = NotFound desc = D"}},
      {"add to message", AddToMessage(ab, "P{}", 1), {"P1 A", "B"}},
      {"add to a status error", AddToMessage(Status(Code::kInternal, "D"), "P"), {"P D"}},
      // An operation error keeps its whole text, its id at the end; any
      // other cause is as WithMessage has it.
      {"operation message around an operation error",
       WithOperationMessage(WithOperationID(Status(Code::kInternal, "D"), "op1"), "C"),
       {"C", "rpc error: code = Internal desc = D; operation-id: op1"}},
      {"operation message around a status error", WithOperationMessage(Status(Code::kNotFound, "D"), "C"), {"C", "D"}},
      {"operation message around a user error", WithOperationMessage(ab, "C"), {"C", "A", "B"}},
  };
  for (const auto& c : cases) {
    // An assertion, not an expectation: the first case that is not a user error ends the test, and
    // later rows are not tried.
    ASSERT_TRUE(IsClientSideError(c.err)) << c.name;
    EXPECT_EQ(ExtractMessages(c.err), c.want) << c.name;
  }
}

TEST(ClientSideErrorTest, ExtractMessagesOfOtherKinds) {
  Error st = Status(Code::kNotFound, "D");
  // A call error reports its cause's whole text, prefix and code included, whereas the bare status
  // further down reports only "D".
  EXPECT_EQ(ExtractMessages(WrapRPCError(st)), (Msgs{"rpc error: code = NotFound desc = D"}));
  EXPECT_EQ(ExtractMessages(WrapRPCError(WithOperationID(st, "op1"))),
            (Msgs{"rpc error: code = NotFound desc = D; operation-id: op1"}));
  // One message holding a line break, not two messages: the call error takes the user error's
  // joined text as it is.
  EXPECT_EQ(ExtractMessages(WrapRPCError(clierrors::WithMessage(clierrors::New("B"), "A"))), (Msgs{"A\nB"}));
  EXPECT_EQ(ExtractMessages(clierrors::WithMessage(st, "own")), (Msgs{"own", "D"}));
  EXPECT_EQ(ExtractMessages(st), (Msgs{"D"}));
  EXPECT_EQ(ExtractMessages(fendral::errors::Plain("p")), (Msgs{"p"}));
}

TEST(OperationErrorTest, TextStatusAndID) {
  Error st = Status(Code::kAlreadyExists, "dup");
  // An empty id is accepted, and the text still gets the "; operation-id: " suffix with nothing
  // after it.
  Error op = WithOperationID(st, "");
  EXPECT_EQ(op->Text(), "rpc error: code = AlreadyExists desc = dup; operation-id: ");
  // Checked with an assertion because the next lines dereference the status.
  ASSERT_TRUE(op->HasStatusAccessor());
  EXPECT_EQ(op->GRPCStatus()->code, Code::kAlreadyExists);
  EXPECT_EQ(op->GRPCStatus()->message, "dup");
  // No status below: the accessor yields none.
  EXPECT_FALSE(WithOperationID(fendral::errors::Plain("x"), "id")->GRPCStatus().has_value());

  EXPECT_EQ(OperationID(WrapRPCError(WithOperationID(st, "op7"))), "op7");
  // The user error stops the walk along the causes, so "op7" is not found although it was given
  // further in.
  EXPECT_EQ(OperationID(clierrors::WithMessage(WithOperationID(st, "op7"), "user")), "");
  EXPECT_EQ(OperationID(nullptr), "");
}

TEST(KindTest, OwnTypeOnly) {
  Error rpc = WrapRPCError(clierrors::New("u"));
  EXPECT_TRUE(IsRPCError(rpc));
  EXPECT_FALSE(IsClientSideError(rpc));
  EXPECT_TRUE(IsRPCError(WrapRPCError(WithOperationID(Status(Code::kInternal, "x"), "id"))));
  // The reverse nesting of the line above: with the operation error outermost, the call error
  // inside no longer counts.
  EXPECT_FALSE(IsRPCError(WithOperationID(rpc, "id")));
  EXPECT_FALSE(IsClientSideError(nullptr));
}

// Stands in for a lazy connection's dial error. Deriving from the marker is what makes
// NeedTraceLog recognise it; the text plays no part.
class FakeDialError : public DialErrorMarker {
 public:
  std::string Text() const override { return "dial failed"; }
};

// The two answers differ only in the dial error row, which is no call error and so shows no ids,
// yet still asks for the trace log.
TEST(NeedTraceTest, ByKindAndCode) {
  struct Case {
    const char* name;
    Error err;
    bool ids;
    bool log;
  } cases[] = {
      {"invalid argument", WrapRPCError(Status(Code::kInvalidArgument, "x")), false, false},
      {"already exists", WrapRPCError(Status(Code::kAlreadyExists, "x")), false, false},
      {"failed precondition", WrapRPCError(Status(Code::kFailedPrecondition, "x")), false, false},
      {"not found", WrapRPCError(Status(Code::kNotFound, "x")), true, true},
      {"below an operation error", WrapRPCError(WithOperationID(Status(Code::kInvalidArgument, "x"), "i")), false,
       false},
      {"plain error", WrapRPCError(fendral::errors::Plain("x")), true, true},
      {"user error", clierrors::New("x"), false, false},
      {"bare operation error", WithOperationID(Status(Code::kNotFound, "x"), "i"), false, false},
      {"dial error", std::make_shared<FakeDialError>(), false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeedTraceIDs(c.err), c.ids) << c.name;
    EXPECT_EQ(NeedTraceLog(c.err), c.log) << c.name;
  }
}

}  // namespace
}  // namespace cli::framework::clierrors
