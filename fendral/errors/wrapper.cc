/*
 * Builds errors as chains of shared wrappers, each holding a cause, a message and log fields. A
 * wrapper's text is worked out on demand: the chain below it is flattened, messages outer first
 * and fields inner first, and the result is rendered by a console encoder. Caught exceptions enter
 * the same scheme as a "panic" wrapper with a stack field. Tasks run on a bounded set of threads
 * that share one locked queue position and result list, and their errors are folded into one after
 * the threads are joined.
 */
#include "fendral/errors/wrapper.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "fendral/log/encoder.h"
#include "fendral/errors/multi.h"
#include "fendral/errors/stack.h"

namespace fendral::errors {

namespace {

std::string JoinErrorMessages(const std::string& outer, const std::string& inner) {
  if (outer.empty()) return inner;
  if (inner.empty()) return outer;
  return outer + ": " + inner;
}

// The encoder that renders a wrapper's text: the message, then a tab and the
// fields as one spaced JSON object.
const fendral::log::Encoder& TextEncoder() {
  // Built once, on first use, and never deleted, so an error's text can still be rendered while
  // other statics are being destroyed.
  static const fendral::log::Encoder* enc = [] {
    fendral::log::EncoderConfig cfg;
    cfg.message_key = "msg";
    cfg.level_encoder = fendral::log::LevelEncoding::kLowercase;
    cfg.time_encoder = fendral::log::EpochTimeEncoder;
    cfg.duration_encoder = fendral::log::SecondsDurationEncoder;
    cfg.caller_encoder = fendral::log::CallerEncoding::kShort;
    cfg.console_separator = "\t";
    cfg.line_ending = "\n";
    return fendral::log::NewConsoleEncoder(std::move(cfg)).release();
  }();
  return *enc;
}

class errWrapper : public ErrorWithFields {
 public:
  errWrapper(Error cause, std::string message, fendral::log::Fields fields)
      : cause_(std::move(cause)), message_(std::move(message)), fields_(std::move(fields)) {}

  std::string Text() const override {
    // The walk starts at this wrapper, which only a shared owner can name; the
    // first step is taken by hand.
    Unwrapped inner = UnwrapAll(cause_);
    // With "outer" {b: 2} around "inner" {a: "1"} around "root", the message becomes "outer:
    // inner", then "outer: inner: root", and the fields stand as a, b.
    std::string message = JoinErrorMessages(message_, inner.message);
    fendral::log::Fields fields = std::move(inner.fields);
    fields.insert(fields.end(), fields_.begin(), fields_.end());
    std::string full = JoinErrorMessages(message, inner.cause ? inner.cause->Text() : "");
    fendral::log::Entry entry;
    entry.message = full;
    auto line = TextEncoder().EncodeEntry(entry, fields);
    if (!line.ok()) return full + "; error details encode failed: " + line.error()->Text();
    std::string text = std::move(line).value();
    // Takes off only the configured line ending; a newline that ends the message itself stays.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  bool IsCauser() const override { return true; }
  Error Cause() const override { return cause_; }
  Error Unwrap() const override { return cause_; }
  Unwrapped UnwrapFields() const override { return {cause_, message_, fields_}; }

 private:
  Error cause_;
  std::string message_;
  fendral::log::Fields fields_;
};

}  // namespace

Error New(std::string message, fendral::log::Fields fields) {
  Error plain = Plain(std::move(message));
  if (fields.empty()) return plain;
  return WrapFields(std::move(plain), std::move(fields));
}

Error WithMessage(Error err, std::string message, fendral::log::Fields fields) {
  if (!err) return nullptr;
  return std::make_shared<errWrapper>(std::move(err), std::move(message), std::move(fields));
}

// Unlike WithMessage, a null err still gives a wrapper, one whose cause is missing.
Error WrapFields(Error err, fendral::log::Fields fields) {
  return std::make_shared<errWrapper>(std::move(err), std::string(), std::move(fields));
}

Error Visit(const Error& err, const std::function<bool(const Error&)>& visitor) {
  Error cur = err;
  for (;;) {
    // The visitor runs before the null test, which is how it gets to see a causer's missing cause.
    if (!visitor(cur) || !cur) return cur;
    if (cur->IsCauser()) {
      cur = cur->Cause();
      continue;
    }
    Error next = cur->Unwrap();
    if (!next) return cur;
    cur = std::move(next);
  }
}

Unwrapped UnwrapWhile(const Error& err, const std::function<bool(const Error&)>& pred) {
  Unwrapped out;
  out.cause = err;
  std::vector<fendral::log::Fields> outer_fields;
  for (;;) {
    if (!out.cause || !pred(out.cause)) break;
    auto* w = dynamic_cast<const ErrorWithFields*>(out.cause.get());
    if (w == nullptr) break;
    // w is borrowed from out.cause, so the step must be copied out before out.cause is replaced
    // below.
    Unwrapped step = w->UnwrapFields();
    out.message = JoinErrorMessages(out.message, step.message);
    outer_fields.push_back(std::move(step.fields));
    out.cause = std::move(step.cause);
  }
  // Levels were gathered outer first; only their order is reversed, so fields within one wrapper
  // keep theirs.
  for (auto it = outer_fields.rbegin(); it != outer_fields.rend(); ++it) {
    out.fields.insert(out.fields.end(), it->begin(), it->end());
  }
  return out;
}

Unwrapped UnwrapAll(const Error& err) {
  return UnwrapWhile(err, [](const Error&) { return true; });
}

namespace {

Error ErrorOfException(std::exception_ptr recovered) {
  try {
    std::rethrow_exception(recovered);
  } catch (const Error& e) {
    // A thrown null Error gets a text, so the "panic" wrapper has a cause to show.
    return e ? e : Plain("<nil>");
  } catch (const std::string& s) {
    return Plain(s);
  } catch (const char* s) {
    return Plain(s != nullptr ? s : "");
  } catch (const std::exception& e) {
    return Plain(e.what());
  } catch (...) {
    return Plain("an exception of unknown type");
  }
}

[[gnu::noinline]] Error FromRecoveredAt(std::exception_ptr recovered, int skip) {
  if (!recovered) return nullptr;
  Error cause = ErrorOfException(recovered);
  // The extra 1 stands for this function's own frame. With skip 1, StackText(2) passes this
  // function and the public one that called it, and starts at that one's caller.
  fendral::log::Fields fields{fendral::log::String("stacktrace", StackText(skip + 1))};
  return std::make_shared<errWrapper>(std::move(cause), "panic", std::move(fields));
}

}  // namespace

[[gnu::noinline]] Error FromRecovered(std::exception_ptr recovered) {
  Error e = FromRecoveredAt(std::move(recovered), 1);
  // Work left after the call keeps it from becoming a tail call, which would drop this frame and
  // put the skip count out by one.
  asm volatile("" ::: "memory");
  return e;
}

[[gnu::noinline]] Error RecoveredOrErr(std::exception_ptr recovered, Error err) {
  if (!recovered) return err;
  // Calls FromRecoveredAt directly, since going through FromRecovered would add a frame to the
  // count. The err passed in is dropped.
  Error e = FromRecoveredAt(std::move(recovered), 1);
  asm volatile("" ::: "memory");
  return e;
}

std::vector<Error> RunConcurrently(std::vector<std::function<Error()>> functions,
                                   const std::function<Error(std::exception_ptr)>& on_exception) {
  // Workers take the functions in order and record each error when its
  // function returns, so the errors stand in finishing order.
  struct Work {
    // Guards next and finished; the functions themselves run outside it.
    std::mutex mu;
    size_t next = 0;
    std::vector<Error> finished;
  };
  Work work;
  // One slot per function, so no push_back has to allocate inside a worker.
  work.finished.reserve(functions.size());
  auto worker = [&] {
    for (;;) {
      std::function<Error()>* fn;
      {
        std::lock_guard lock(work.mu);
        if (work.next == functions.size()) return;
        // Each index is handed out once, and the vector is not resized afterwards, so the pointer
        // stays good without the lock.
        fn = &functions[work.next++];
      }
      Error result;
      try {
        result = (*fn)();
      } catch (...) {
        // on_exception may be called by several workers at once, and must not throw: on a started
        // thread that would end the process.
        result = on_exception(std::current_exception());
      }
      std::lock_guard lock(work.mu);
      work.finished.push_back(std::move(result));
    }
  };
  std::vector<std::thread> threads;
  // 3 functions get 3 threads, 40000 get 16, and none get none; the caller's worker() below then
  // returns at once.
  const size_t wanted = std::min(functions.size(), kMaxConcurrentTasks);
  threads.reserve(wanted);
  for (size_t i = 0; i < wanted; ++i) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      // Under a limit on threads the ones already started do all the work;
      // with none at all, the caller does.
      break;
    }
  }
  if (threads.empty()) worker();
  // The workers refer to locals of this call, so they must all end before it returns.
  for (auto& t : threads) t.join();
  // A member is not moved implicitly on return; without the move the list would be copied.
  return std::move(work.finished);
}

Error CombineGoroutines(std::vector<std::function<Error()>> functions) {
  Error combined;
  for (auto& err : RunConcurrently(std::move(functions),
                                   [](std::exception_ptr p) { return RecoveredOrErr(std::move(p), nullptr); })) {
    // Append passes over null results, so if no function failed the outcome stays null.
    combined = Append(std::move(combined), std::move(err));
  }
  return combined;
}

}  // namespace fendral::errors
