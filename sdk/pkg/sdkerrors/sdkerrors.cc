/*
 * Wraps, joins and collects errors while keeping gRPC statuses and individual members reachable.
 * CombineGoroutines turns thrown exceptions into errors and folds all results through Append,
 * which uses Errors to keep the list flat.
 */
#include "sdk/pkg/sdkerrors/sdkerrors.h"

#include "fendral/errors/wrapper.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "fendral/errors/multi.h"
#include "pkg/grpcstatus/status.h"

namespace sdk::sdkerrors {

std::string ErrWithMessage::Text() const { return message_ + ": " + fendral::errors::TextOf(err_); }

// Cause() is non-null and has a status, because WithMessage picks this class only after checking
// both. The added message does not enter the status.
std::optional<pkg::grpcstatus::Status> StatusErrWithMessage::GRPCStatus() const { return Cause()->GRPCStatus(); }

std::string MultiErr::Text() const {
  std::string out;
  for (size_t i = 0; i < errors().size(); ++i) {
    if (i) out += "\n";
    out += fendral::errors::TextOf(errors()[i]);
  }
  return out;
}

Error WithMessage(Error err, std::string message) {
  if (!err) return nullptr;
  if (err->HasStatusAccessor()) return std::make_shared<StatusErrWithMessage>(std::move(err), std::move(message));
  return std::make_shared<ErrWithMessage>(std::move(err), std::move(message));
}

std::vector<Error> Errors(const Error& err) {
  if (!err) return {};
  // The cast is to the shared base and not to MultiErr, so gatherings made by other layers are
  // flattened too.
  if (auto* m = dynamic_cast<const fendral::errors::MultiError*>(err.get())) return m->errors();
  return {err};
}

Error Append(Error first, Error second) {
  if (!first) return second;
  if (!second) return first;
  // Errors returns a copy, so neither input changes; [a, b] and [c, d] give a new [a, b, c, d].
  auto list = Errors(first);
  for (auto& e : Errors(second)) list.push_back(e);
  return std::make_shared<MultiErr>(std::move(list));
}

namespace {
std::string RecoveredText(std::exception_ptr p) {
  try {
    // Rethrowing is how the type behind an exception_ptr can be found.
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s;
  } catch (...) {
    return "an exception of unknown type";
  }
}
}  // namespace

Error CombineGoroutines(std::vector<std::function<Error()>> functions) {
  Error combined;
  for (auto& err : fendral::errors::RunConcurrently(std::move(functions), [](std::exception_ptr p) {
         return fendral::errors::Plain("Panic recovered: " + RecoveredText(std::move(p)));
       })) {
    combined = sdkerrors::Append(std::move(combined), std::move(err));
  }
  return combined;
}

}  // namespace sdk::sdkerrors
