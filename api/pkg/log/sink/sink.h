// A sink is a named write target that a logger builder opens: building gives
// the writer and, for targets it opened itself, a closing function.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"

namespace api::log::sink {

struct Built {
  std::shared_ptr<pkg::ioutil2::Writer> writer;
  // Missing when there is nothing to close.
  std::function<void()> close;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual fendral::errors::Result<Built> Build() = 0;
  // The sink's label, as error messages name it.
  virtual std::string Path() const = 0;
};

// A sink over a writer that is already open: building gives the writer
// itself and nothing to close.
std::shared_ptr<Sink> Writer(std::string path, std::shared_ptr<pkg::ioutil2::Writer> writer);
// Writer("stderr", the process's standard error).
std::shared_ptr<Sink> Stderr();

}  // namespace api::log::sink
