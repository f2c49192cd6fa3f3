#include "fendral/errors/wrapper.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "fendral/errors/multi.h"
#include "fendral/errors/stack.h"

namespace fendral::errors {
namespace {

using fendral::log::String;

TEST(WrapperTest, TextIsMessageThenFieldsObject) {
  EXPECT_EQ(New("Unknown log format", {String("log_format", "xml")})->Text(),
            "Unknown log format\t{\"log_format\": \"xml\"}");
  EXPECT_EQ(New("plain")->Text(), "plain");
  EXPECT_EQ(WithMessage(Plain("no such file"), "failed to open log sink", {String("path", "/x")})->Text(),
            "failed to open log sink: no such file\t{\"path\": \"/x\"}");
  // No fields: no tab; an empty message leaves the inner text alone.
  EXPECT_EQ(WithMessage(Plain("root"), "outer")->Text(), "outer: root");
  EXPECT_EQ(WrapFields(Plain("root"), {})->Text(), "root");
  // Field values are JSON-escaped, the message is not.
  EXPECT_EQ(New("a\"b", {String("k", "x\"y\n")})->Text(), "a\"b\t{\"k\": \"x\\\"y\\n\"}");
}

TEST(WrapperTest, NestedWrappersJoinMessagesAndPutInnerFieldsFirst) {
  Error inner = WithMessage(Plain("root"), "inner", {String("a", "1")});
  Error outer = WithMessage(inner, "outer", {fendral::log::Int("b", 2)});
  EXPECT_EQ(outer->Text(), "outer: inner: root\t{\"a\": \"1\", \"b\": 2}");

  Unwrapped u = UnwrapAll(outer);
  EXPECT_EQ(u.cause->Text(), "root");
  EXPECT_EQ(u.message, "outer: inner");
  ASSERT_EQ(u.fields.size(), 2u);
  EXPECT_EQ(u.fields[0].key, "a");
  EXPECT_EQ(u.fields[1].key, "b");
}

TEST(WrapperTest, WithMessageOfNoErrorIsNoError) { EXPECT_EQ(WithMessage(nullptr, "m", {String("k", "v")}), nullptr); }

// An error kind of another package, as wrappers meet it.
class Foreign : public ErrorValue {
 public:
  std::string Text() const override { return "rpc error: code = NotFound desc = gone"; }
};

TEST(WrapperTest, UnwrapStopsAtForeignErrorsAndByPredicate) {
  Error status = std::make_shared<Foreign>();
  Error wrapped = WithMessage(WithMessage(status, "m1"), "m2");
  EXPECT_EQ(UnwrapAll(wrapped).cause, status);
  EXPECT_EQ(wrapped->Text(), "m2: m1: rpc error: code = NotFound desc = gone");
  // The predicate stops the walk before the second wrapper.
  int calls = 0;
  Unwrapped u = UnwrapWhile(wrapped, [&](const Error&) { return ++calls == 1; });
  EXPECT_EQ(u.message, "m2");
  EXPECT_EQ(u.cause->Text(), "m1: rpc error: code = NotFound desc = gone");
  // Unwrap and Is see through wrappers.
  EXPECT_TRUE(Is(wrapped, status));
  EXPECT_NE(As<Foreign>(wrapped), nullptr);
}

// A standard-unwrap-only error, to check Visit also follows Unwrap.
class UnwrapOnly : public ErrorValue {
 public:
  explicit UnwrapOnly(Error inner) : inner_(std::move(inner)) {}
  std::string Text() const override { return "u: " + inner_->Text(); }
  Error Unwrap() const override { return inner_; }

 private:
  Error inner_;
};

TEST(VisitTest, FollowsCausesAndUnwraps) {
  Error root = Plain("root");
  Error chain = WithMessage(std::make_shared<UnwrapOnly>(root), "top");
  std::vector<std::string> seen;
  Error stopped = Visit(chain, [&](const Error& e) {
    seen.push_back(TextOf(e));
    return true;
  });
  EXPECT_EQ(stopped, root);
  EXPECT_EQ(seen, (std::vector<std::string>{"top: u: root", "u: root", "root"}));
  // A wrapper without a cause: the visitor sees the missing cause too.
  int missing = 0;
  EXPECT_EQ(Visit(WrapFields(nullptr, {}), [&](const Error& e) {
              missing += e == nullptr;
              return true;
            }),
            nullptr);
  EXPECT_EQ(missing, 1);
  // The visitor ends the walk.
  EXPECT_EQ(Visit(chain, [&](const Error& e) { return e == chain; })->Text(), "u: root");
}

TEST(MultiErrorTest, AppendAndCombineFlatten) {
  Error a = Plain("a"), b = Plain("b"), c = Plain("c");
  EXPECT_EQ(Append(nullptr, a), a);
  EXPECT_EQ(Append(a, nullptr), a);
  EXPECT_EQ(Append(nullptr, nullptr), nullptr);
  Error ab = Append(a, b);
  EXPECT_EQ(ab->Text(), "a; b");
  Error all = Append(ab, Append(c, a));
  EXPECT_EQ(all->Text(), "a; b; c; a");
  EXPECT_EQ(dynamic_cast<const MultiError*>(all.get())->errors().size(), 4u);
  EXPECT_EQ(Combine({}), nullptr);
  EXPECT_EQ(Combine({nullptr, b, nullptr}), b);
  EXPECT_EQ(Combine({a, nullptr, ab})->Text(), "a; a; b");
}

TEST(CombineGoroutinesTest, CombinesInFinishingOrder) {
  EXPECT_EQ(CombineGoroutines({}), nullptr);
  EXPECT_EQ(CombineGoroutines({[] { return Error(); }, [] { return Error(); }}), nullptr);
  Error only = Plain("only");
  EXPECT_EQ(CombineGoroutines({[] { return Error(); }, [&] { return only; }}), only);
  Error err = CombineGoroutines({
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Plain("slow");
      },
      [] { return Plain("fast"); },
  });
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "fast; slow");
}

// Functions that count how many of them run at the same time and fail
// every other time; `most` holds the highest count seen.
std::vector<std::function<Error()>> CountingFunctions(int n, std::atomic<int>& ran, std::atomic<int>& most) {
  auto running = std::make_shared<std::atomic<int>>(0);
  std::vector<std::function<Error()>> fns;
  for (int i = 0; i < n; ++i) {
    fns.push_back([&, running, i]() -> Error {
      int now = ++*running;
      for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      ++ran;
      if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --*running;
      return i % 2 ? Plain("odd") : nullptr;
    });
  }
  return fns;
}

Error Panicked(std::exception_ptr) { return Plain("panic"); }

// Many functions run on a bounded number of threads, each once, and every
// error comes back.
TEST(RunConcurrentlyTest, ManyFunctionsOnABoundedPool) {
  constexpr int kFunctions = 40000;
  std::atomic<int> ran{0}, most{0};
  std::vector<Error> errors = RunConcurrently(CountingFunctions(kFunctions, ran, most), Panicked);
  EXPECT_EQ(ran, kFunctions);
  ASSERT_EQ(errors.size(), size_t{kFunctions});
  EXPECT_EQ(std::count(errors.begin(), errors.end(), nullptr), kFunctions / 2);
  EXPECT_LE(most, static_cast<int>(kMaxConcurrentTasks));
  EXPECT_GT(most, 1);
}

#ifndef __SANITIZE_ADDRESS__
// With no thread to be had the functions run on the caller's. The body runs
// in a process of its own, started afresh, so that no stack of another
// test's thread is there to be reused, whatever else shares this process.
void RunWithoutThreads() {
  // An address space with room for a little more heap but not for a
  // thread's stack.
  pthread_attr_t attr;
  size_t stack = 0;
  ASSERT_EQ(pthread_getattr_default_np(&attr), 0);
  pthread_attr_getstacksize(&attr, &stack);
  pthread_attr_destroy(&attr);
  std::atomic<int> ran{0}, most{0};
  auto fns = CountingFunctions(1000, ran, most);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit limit{static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + stack / 2, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  std::vector<Error> errors = RunConcurrently(std::move(fns), Panicked);
  setrlimit(RLIMIT_AS, &saved);
  std::fprintf(stderr, "ran %d, %zu errors, at most %d at once\n", ran.load(), errors.size(), most.load());
  std::_Exit(ran == 1000 && errors.size() == 1000 && most == 1 ? 0 : 1);
}

TEST(RunConcurrentlyTest, WithoutThreadsTheCallerRunsThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutThreads(), ::testing::ExitedWithCode(0), "ran 1000, 1000 errors, at most 1 at once");
}
#endif

TEST(CombineGoroutinesTest, AnExceptionBecomesAPanicError) {
  Error err = CombineGoroutines({[]() -> Error { throw std::runtime_error("boom"); }});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text().rfind("panic: boom\t{\"stacktrace\": \"", 0), 0u) << err->Text();
  Unwrapped u = UnwrapAll(err);
  EXPECT_EQ(u.message, "panic");
  ASSERT_EQ(u.fields.size(), 1u);
  EXPECT_EQ(u.fields[0].key, "stacktrace");
}

TEST(RecoveredTest, CausesFromThrownValues) {
  EXPECT_EQ(FromRecovered(nullptr), nullptr);
  Error mine = Plain("mine");
  EXPECT_EQ(UnwrapAll(FromRecovered(std::make_exception_ptr(mine))).cause, mine);
  EXPECT_EQ(UnwrapAll(FromRecovered(std::make_exception_ptr(std::string("text")))).cause->Text(), "text");
  EXPECT_EQ(UnwrapAll(FromRecovered(std::make_exception_ptr(std::logic_error("what")))).cause->Text(), "what");
  EXPECT_EQ(RecoveredOrErr(nullptr, mine), mine);
  EXPECT_EQ(UnwrapAll(RecoveredOrErr(std::make_exception_ptr(std::string("p")), mine)).message, "panic");
}

TEST(StackTest, FramesAreTwoLines) {
  fendral::log::Field f = Stack();
  EXPECT_EQ(f.key, "stacktrace");
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= f.string.size()) {
    size_t nl = f.string.find('\n', pos);
    if (nl == std::string::npos) nl = f.string.size();
    lines.push_back(f.string.substr(pos, nl - pos));
    pos = nl + 1;
  }
  ASSERT_GE(lines.size(), 4u) << f.string;
  ASSERT_EQ(lines.size() % 2, 0u) << f.string;
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_NE(lines[i].substr(0, 1), "\t") << f.string;
    EXPECT_EQ(lines[i + 1].substr(0, 1), "\t") << f.string;
    EXPECT_NE(lines[i + 1].rfind(':'), std::string::npos) << f.string;
  }
  EXPECT_EQ(SkipLine("no newline"), "no newline");
  EXPECT_EQ(SkipFrame("f\n\tx:1\ng\n\ty:2"), "g\n\ty:2");
}

}  // namespace
}  // namespace fendral::errors
