// The generated list iterators over a scripted connection: which pages they
// ask for, what they hand out, and what they leave in the caller's request.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/grpcstatus/status.h"
#include "zarvok/cloud/sample/v1/inventory.oru.pb.h"

namespace sdk::gen {
namespace {

using api::grpc::call::CallOptions;
using api::grpc::call::ClientStream;
using api::grpc::call::Conn;
using api::grpc::call::StreamDesc;
using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Context;
using zarvok::cloud::sample::v1::InventoryIterator;
using zarvok::cloud::sample::v1::InventoryServiceClient;
using zarvok::cloud::sample::v1::ListInventoryRequest;
using zarvok::cloud::sample::v1::ListInventoryResponse;

// One answer of the list method: items and the next token, or a failure.
struct Page {
  std::vector<std::string> ids;
  // Empty on the last page: that is what ends a listing.
  std::string next;
  // When set, ids and next are not looked at.
  bool fail = false;
};

// Answers each call with the next page of its script and records the
// requests ("page_size:page_token"); a call past the script fails.
class ScriptedConn : public Conn {
 public:
  // Copied into a deque, so that Invoke can drop pages from the front while the caller's script
  // stays whole.
  explicit ScriptedConn(std::vector<Page> pages) : pages_(pages.begin(), pages.end()) {}

  Error Invoke(const Context&, const std::string& method, const google::protobuf::Message& request,
               google::protobuf::Message* reply, const CallOptions&) const override {
    const auto& list = static_cast<const ListInventoryRequest&>(request);
    // Recorded before the script is consulted, so a call that fails is listed too; tests count on
    // this to show that a failed iterator makes no further calls.
    calls.push_back(std::to_string(list.page_size()) + ":" + list.page_token());
    if (method != "/zarvok.cloud.sample.v1.InventoryService/List" || pages_.empty()) {
      return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnimplemented, "no page scripted");
    }
    // Copied out first, since pop_front destroys the element that front() refers to.
    Page page = pages_.front();
    pages_.pop_front();
    // The failing page has been consumed by now, so a repeated call would get the page after it.
    if (page.fail) return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal, "page failed");
    auto* out = static_cast<ListInventoryResponse*>(reply);
    for (const auto& id : page.ids) out->add_items()->set_item_id(id);
    out->set_next_page_token(page.next);
    // A null Error is success.
    return nullptr;
  }
  Result<std::shared_ptr<ClientStream>> NewStream(const Context&, const StreamDesc&, const std::string&,
                                                  const CallOptions&) const override {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnimplemented, "no streams");
  }
  Error Close() override { return nullptr; }
  const std::string& target() const override { return target_; }
  const std::shared_ptr<::grpc::Channel>& channel() const override { return channel_; }
  bool closed() const override { return false; }

  // Mutable, like pages_, because Invoke is const in the interface but has to record the call and
  // advance the script.
  mutable std::vector<std::string> calls;

 private:
  mutable std::deque<Page> pages_;
  std::string target_ = "scripted";
  std::shared_ptr<::grpc::Channel> channel_;
};

// The getter holds its own shared_ptr to the connection, so the client stays usable however long
// the test keeps its handle; the test needs that handle just to read calls afterwards.
InventoryServiceClient ClientOn(std::shared_ptr<ScriptedConn> conn) {
  return InventoryServiceClient([conn](const Context&) -> Result<std::shared_ptr<Conn>> { return conn; });
}

// Joins the ids with single spaces, as in "a b"; no items give "", which is also what an empty
// take looks like in Case::want.
std::string Ids(const std::vector<zarvok::cloud::sample::v1::InventoryItem>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " ") + item.item_id();
  return out;
}

struct Case {
  const char* name;
  // Copied for the run, because the iterator writes its page size and token into the request it is
  // given.
  ListInventoryRequest request;  // the caller's
  std::vector<Page> pages;
  // "take N", "next", "value", "error", and "new": a new iterator over the
  // same request in place of the old one.
  std::vector<std::string> steps;
  std::vector<std::string> want;  // one line per step
  std::vector<std::string> want_calls;
  std::string want_request;  // page_size:page_token of the caller's request at the end
};

// A page size of 0 is the protobuf default, so Request(0) equals a request whose size was never
// set.
ListInventoryRequest Request(int64_t page_size, std::string page_token = "") {
  ListInventoryRequest r;
  r.set_page_size(page_size);
  r.set_page_token(std::move(page_token));
  return r;
}

// The page number goes between the two halves and counts from 1: starting at t7 and following t8
// and t9, the third page returns t7 again, so the error names page 3.
const std::string kNoEnd = "the listing of zarvok.cloud.sample.v1.InventoryService.List does not end: page ";
const std::string kFollowed = " hands back a page token the listing has already followed";

// Iterators page on the caller's own request, so each case checks three things: the step results,
// the calls made and the state the request is left in. After the last page the token is cleared
// but the page size last asked for stays; after a failed page the token of that page remains.
TEST(ListIteratorTest, PagesOnTheCallersRequest) {
  // "take 0" takes all that is left and "take N" at most N. The size asked for shows the rules:
  // with none set, "take 0" asks for 1000 and "take 2" for 2; a take of 3 that got one item asks
  // for 2 next. Since that size is stored in the request, a later "take 0" on the same request
  // asks for 2 as well, not 1000.
  const std::vector<Case> cases = {
      {"each take asks for what it still wants, up to the page size",
       Request(0),
       {{{"a", "b"}, "t1"}, {{"c"}, ""}},
       {"take 2", "take 2", "next"},
       {"a b", "c", "false"},
       {"2:", "2:t1"},
       "2:"},
      {"a later iterator over the same request goes on where the first stopped, with its page size",
       Request(0),
       {{{"a", "b"}, "t1"}, {{"c", "d"}, "t2"}, {{"e"}, ""}},
       {"take 2", "new", "take 0"},
       {"a b", "", "c d e"},
       {"2:", "2:t1", "2:t2"},
       "2:"},
      {"a page size in the request is the page asked for outside a smaller take",
       Request(50),
       {{{"a"}, "t1"}, {{"b"}, ""}},
       {"take 0"},
       {"a b"},
       {"50:", "50:t1"},
       "50:"},
      {"a short page does not shrink the next below what the take still wants",
       Request(0),
       {{{"a"}, "t1"}, {{"b", "c"}, ""}},
       {"take 3"},
       {"a b c"},
       {"3:", "2:t1"},
       "2:"},
      {"a page size above 1000 is passed on as it is",
       Request(1500),
       {{{"a"}, ""}},
       {"take 0"},
       {"a"},
       {"1500:"},
       "1500:"},
      {"a token set by the caller is where the listing starts",
       Request(0, "t7"),
       {{{"h"}, ""}},
       {"take 0"},
       {"h"},
       {"1000:t7"},
       "1000:"},
      {"an empty first page ends the listing; a further Next asks nothing",
       Request(0),
       {{{}, ""}},
       {"next", "next", "take 0"},
       {"false", "false", ""},
       {"1000:"},
       "1000:"},
      {"an empty page with a token ends a take, and the next Next asks the following page",
       Request(0),
       {{{}, "t1"}, {{"a"}, ""}},
       {"take 0", "next", "value"},
       {"", "true", "a"},
       {"1000:", "1000:t1"},
       "1000:"},
      {"Next and Value, then a take that starts after the item handed out",
       Request(0),
       {{{"a", "b", "c"}, ""}},
       {"next", "value", "take 0", "next"},
       {"true", "a", "b c", "false"},
       {"1000:"},
       "1000:"},
      {"a failed page drops what the take collected, and the iterator stays failed without calls",
       Request(2),
       {{{"a", "b"}, "t1"}, {.fail = true}},
       {"take 0", "error", "next", "take 1"},
       {"rpc error: code = Internal desc = page failed", "rpc error: code = Internal desc = page failed", "false",
        "rpc error: code = Internal desc = page failed"},
       {"2:", "2:t1"},
       "2:t1"},
      {"a page that hands back the token it was asked with ends the walk with an error",
       Request(0),
       {{{"a"}, "t1"}, {{"b"}, "t1"}},
       {"take 0", "next"},
       {kNoEnd + "2" + kFollowed, "false"},
       {"1000:", "1000:t1"},
       "1000:t1"},
      {"so does a loop back to the token the caller started from",
       Request(0, "t7"),
       {{{"a"}, "t8"}, {{"b"}, "t9"}, {{"c"}, "t7"}},
       {"take 0"},
       {kNoEnd + "3" + kFollowed},
       {"1000:t7", "1000:t8", "1000:t9"},
       "1000:t7"},
      {"a negative take returns nothing and asks nothing",
       Request(0),
       {},
       {"take -1"},
       {""},
       {},
       "0:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case, so neither script nor recorded calls carry over.
    auto conn = std::make_shared<ScriptedConn>(c.pages);
    auto client = ClientOn(conn);
    // A non-const lvalue, so the iterator pages on this very object. It is declared before the
    // iterator and therefore outlives it.
    ListInventoryRequest request = c.request;
    std::optional<InventoryIterator> it;
    it.emplace(client.InventoryIterator(Context::Background(), request));
    std::vector<std::string> got;
    for (const std::string& step : c.steps) {
      if (step.starts_with("take ")) {
        // Skips the five characters of "take "; "take -1" gives -1.
        auto items = it->Take(std::stoll(step.substr(5)));
        got.push_back(items.ok() ? Ids(*items) : fendral::errors::TextOf(items.error()));
      } else if (step == "next") {
        got.push_back(it->Next() ? "true" : "false");
      } else if (step == "value") {
        // Value aborts without a current item, so a script may use "value" only after a "next"
        // that gave true.
        got.push_back(it->Value()->item_id());
      } else if (step == "error") {
        got.push_back(fendral::errors::TextOf(it->Error()));
      } else if (step == "new") {
        // The old iterator has to go first: emplace evaluates its argument before it destroys the
        // old value, and two iterators would then share the request for a moment.
        it.reset();
        it.emplace(client.InventoryIterator(Context::Background(), request));
        // An empty line keeps got in step with want, which has one entry per step.
        got.push_back("");
      }
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(conn->calls, c.want_calls);
    EXPECT_EQ(std::to_string(request.page_size()) + ":" + request.page_token(), c.want_request);
  }
}

// An item handed out stays whole after the iterator has fetched the next
// page and after the iterator is gone.
TEST(ListIteratorTest, ValueOutlivesItsPageAndTheIterator) {
  auto conn = std::make_shared<ScriptedConn>(std::vector<Page>{{{"a"}, "t1"}, {{"b"}, ""}});
  ListInventoryRequest request;
  std::shared_ptr<const zarvok::cloud::sample::v1::InventoryItem> first;
  {
    // The client is a temporary and is gone after this statement; the iterator goes on without it.
    auto it = ClientOn(conn).InventoryIterator(Context::Background(), request);
    ASSERT_TRUE(it.Next());
    first = it.Value();
    // The first page held one item, so this Next has to fetch the page of "t1" while first still
    // points to "a".
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Value()->item_id(), "b");
  }
  EXPECT_EQ(first->item_id(), "a");
}

// A request handed over as a temporary or a const is copied: the iterator
// pages on its own copy and the caller's stays as it was.
TEST(ListIteratorTest, ACopiedRequestIsTheIteratorsOwn) {
  auto conn = std::make_shared<ScriptedConn>(std::vector<Page>{{{"a"}, "t1"}, {{"b"}, ""}});
  // Being const, the request cannot be paged on in place, so the iterator takes a copy.
  const ListInventoryRequest request = Request(1);
  auto it = ClientOn(conn).InventoryIterator(Context::Background(), request);
  auto all = it.TakeAll();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(Ids(*all), "a b");
  // The copy has followed "t1" and was cleared at the end of the listing, like a shared request
  // would be.
  EXPECT_EQ(it.request().page_token(), "");
  EXPECT_EQ(request.page_token(), "");
  EXPECT_EQ(conn->calls, (std::vector<std::string>{"1:", "1:t1"}));
}

// Value without a current item is a programming error: on a fresh iterator,
// and the same after Next has come to the end.
TEST(ListIteratorDeathTest, ValueWithoutACurrentItemAborts) {
  // In this style the child process runs the test binary anew instead of going on from a fork,
  // which is the safer choice where threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto conn = std::make_shared<ScriptedConn>(std::vector<Page>{});
        ListInventoryRequest request;
        ClientOn(conn).InventoryIterator(Context::Background(), request).Value();
      },
      "calling Value on empty iterator");
  // The first Next hands out "a" and the second finds the end. Should either answer differently,
  // Value is not reached, the statement returns normally and the expectation fails.
  EXPECT_DEATH(
      {
        auto conn = std::make_shared<ScriptedConn>(std::vector<Page>{{{"a"}, ""}});
        ListInventoryRequest request;
        auto it = ClientOn(conn).InventoryIterator(Context::Background(), request);
        if (it.Next() && !it.Next()) it.Value();
      },
      "calling Value on empty iterator");
}

}  // namespace
}  // namespace sdk::gen
