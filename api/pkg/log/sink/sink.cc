/*
 * Wraps an already open writer and a label as a Sink, with standard error as a ready-made case.
 */
#include "api/pkg/log/sink/sink.h"

namespace api::log::sink {

namespace {

class writerLogSink : public Sink {
 public:
  writerLogSink(std::string path, std::shared_ptr<pkg::ioutil2::Writer> writer)
      : path_(std::move(path)), writer_(std::move(writer)) {}
  // Each call hands out the same shared writer. The null function tells the builder that closing
  // is not its job.
  fendral::errors::Result<Built> Build() override { return Built{writer_, nullptr}; }
  std::string Path() const override { return path_; }

 private:
  std::string path_;
  std::shared_ptr<pkg::ioutil2::Writer> writer_;
};

}  // namespace

std::shared_ptr<Sink> Writer(std::string path, std::shared_ptr<pkg::ioutil2::Writer> writer) {
  return std::make_shared<writerLogSink>(std::move(path), std::move(writer));
}

std::shared_ptr<Sink> Stderr() { return Writer("stderr", pkg::ioutil2::Stderr()); }

}  // namespace api::log::sink
