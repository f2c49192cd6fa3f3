// A core decides whether an entry is written and writes it: the level filter,
// the encoder and the output. Loggers sit on top of one core; wrappers (such
// as the error-field flattening) are cores around cores.
#pragma once

#include <memory>
#include <span>

#include "api/pkg/log/encoder.h"
#include "api/pkg/log/entry.h"
#include "pkg/ioutil2/writer.h"

namespace api::log {

class Core {
 public:
  virtual ~Core() = default;
  virtual bool Enabled(Level level) const = 0;
  // A core whose entries also carry `fields`.
  virtual std::shared_ptr<Core> With(std::span<const Field> fields) const = 0;
  // Writes an entry that passed Enabled.
  virtual fendral::errors::Error Write(const Entry& entry, std::span<const Field> fields) = 0;
  virtual fendral::errors::Error Sync() = 0;
};

// Writes entries at or above `level` through `encoder` to `out`; entries above
// the error level are followed by a Sync of `out`.
std::shared_ptr<Core> NewIOCore(Level level, std::shared_ptr<Encoder> encoder, std::shared_ptr<pkg::ioutil2::Writer> out);

// A core that writes nothing.
std::shared_ptr<Core> NewNopCore();

// Guards a writer with a lock so entries from several threads never mix.
class LockedWriter : public pkg::ioutil2::Writer {
 public:
  explicit LockedWriter(std::shared_ptr<pkg::ioutil2::Writer> inner) : inner_(std::move(inner)) {}
  fendral::errors::Error Write(std::string_view data) override;
  // The pieces under one hold of the lock.
  fendral::errors::Error WritePieces(std::span<const std::string_view> pieces) override;
  fendral::errors::Error Sync() override;

 private:
  std::mutex mu_;
  std::shared_ptr<pkg::ioutil2::Writer> inner_;
};

// Writes each entry to all targets in order, even after one fails; the first
// failure is returned.
class FanOutWriter : public pkg::ioutil2::Writer {
 public:
  explicit FanOutWriter(std::vector<std::shared_ptr<pkg::ioutil2::Writer>> targets) : targets_(std::move(targets)) {}
  fendral::errors::Error Write(std::string_view data) override;
  fendral::errors::Error WritePieces(std::span<const std::string_view> pieces) override;
  fendral::errors::Error Sync() override;

 private:
  std::vector<std::shared_ptr<pkg::ioutil2::Writer>> targets_;
};

}  // namespace api::log
