/*
 * Encodes log entries into lines and passes them to a writer, which may lock around another writer
 * or copy to several. The writing core does not check the level again in Write, so callers ask
 * Enabled first. With returns a new core that has its own encoder but shares the output, so a lock
 * on that output covers the derived cores too.
 */
#include "api/pkg/log/core.h"

namespace api::log {

namespace {

class IOCore : public Core {
 public:
  IOCore(Level level, std::shared_ptr<Encoder> encoder, std::shared_ptr<pkg::ioutil2::Writer> out)
      : level_(level), encoder_(std::move(encoder)), out_(std::move(out)) {}

  bool Enabled(Level level) const override { return level >= level_; }

  std::shared_ptr<Core> With(std::span<const Field> fields) const override {
    // AddField changes the encoder, so the fields go into a clone and the lines of this core stay
    // as they were.
    std::shared_ptr<Encoder> enc = encoder_->Clone();
    for (const auto& f : fields) enc->AddField(f);
    return std::make_shared<IOCore>(level_, std::move(enc), out_);
  }

  fendral::errors::Error Write(const Entry& entry, std::span<const Field> fields) override {
    // A line that holds a large field is written in pieces, the field's
    // text as it stands: a large request or reply is not copied to be
    // logged.
    ORU_ASSIGN_OR_RETURN(fendral::log::Line line, encoder_->EncodeLine(entry, fields));
    if (line.inserted.empty()) {
      ORU_RETURN_IF_ERROR(out_->Write(line.text));
    } else {
      ORU_RETURN_IF_ERROR(out_->WritePieces(line.Pieces()));
    }
    // A failed write has already returned, so Sync runs only after a successful one and its error
    // becomes the result.
    if (entry.level > Level::kError) return out_->Sync();
    return nullptr;
  }

  fendral::errors::Error Sync() override { return out_->Sync(); }

 private:
  Level level_;
  std::shared_ptr<Encoder> encoder_;
  std::shared_ptr<pkg::ioutil2::Writer> out_;
};

class NopCore : public Core {
 public:
  bool Enabled(Level) const override { return false; }
  std::shared_ptr<Core> With(std::span<const Field>) const override { return std::make_shared<NopCore>(); }
  fendral::errors::Error Write(const Entry&, std::span<const Field>) override { return nullptr; }
  fendral::errors::Error Sync() override { return nullptr; }
};

}  // namespace

std::shared_ptr<Core> NewIOCore(Level level, std::shared_ptr<Encoder> encoder,
                                std::shared_ptr<pkg::ioutil2::Writer> out) {
  return std::make_shared<IOCore>(level, std::move(encoder), std::move(out));
}

std::shared_ptr<Core> NewNopCore() {
  // One instance serves all callers, which works because it has no state; it is never freed, so it
  // outlasts static destruction.
  static const auto* core = new std::shared_ptr<Core>(std::make_shared<NopCore>());
  return *core;
}

fendral::errors::Error LockedWriter::Write(std::string_view data) {
  // std::mutex is not recursive, so the inner writer must not call back into this one.
  std::lock_guard lock(mu_);
  return inner_->Write(data);
}

fendral::errors::Error LockedWriter::WritePieces(std::span<const std::string_view> pieces) {
  std::lock_guard lock(mu_);
  return inner_->WritePieces(pieces);
}

fendral::errors::Error LockedWriter::Sync() {
  // Takes the same lock as the writes, so a sync waits for an entry in progress.
  std::lock_guard lock(mu_);
  return inner_->Sync();
}

// If the second and third of three targets fail, all three are still called and the second's error
// is returned. With no targets the result is no error.
fendral::errors::Error FanOutWriter::Write(std::string_view data) {
  fendral::errors::Error first;
  for (const auto& t : targets_) {
    auto err = t->Write(data);
    if (err && !first) first = err;
  }
  return first;
}

fendral::errors::Error FanOutWriter::WritePieces(std::span<const std::string_view> pieces) {
  fendral::errors::Error first;
  for (const auto& t : targets_) {
    auto err = t->WritePieces(pieces);
    if (err && !first) first = err;
  }
  return first;
}

fendral::errors::Error FanOutWriter::Sync() {
  fendral::errors::Error first;
  for (const auto& t : targets_) {
    auto err = t->Sync();
    if (err && !first) first = err;
  }
  return first;
}

}  // namespace api::log
