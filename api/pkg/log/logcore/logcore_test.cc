#include "api/pkg/log/logcore/logcore.h"

#include <gtest/gtest.h>

#include <regex>

#include "fendral/errors/wrapper.h"

namespace api::log::logcore {
namespace {

// A logger at debug level writing console lines (message and fields only)
// into a buffer, over the flattening core.
struct Fixture {
  std::shared_ptr<pkg::ioutil2::StringWriter> out = std::make_shared<pkg::ioutil2::StringWriter>();
  std::shared_ptr<Logger> logger;
  Fixture() {
    EncoderConfig cfg;
    cfg.message_key = "m";
    logger = std::make_shared<Logger>(NewFlattenErrFieldsCore(NewCore(Level::kDebug, NewConsoleEncoder(cfg), out)));
  }
};

TEST(FlattenErrFieldsTest, WrapperFieldsBecomeEntryFields) {
  using fendral::errors::Plain;
  using fendral::errors::WithMessage;
  Fixture f;
  auto wrapped = WithMessage(Plain("T"), "M", {String("path", "p")});
  f.logger->Info("a", {Err(wrapped), Int("after", 1)});
  // With an empty message the error keeps the inner text unchanged.
  f.logger->Info("b", {Err(fendral::errors::WrapFields(Plain("T"), {String("path", "p")}))});
  // Two wrappers: one error field, both messages, inner fields first.
  auto nested = WithMessage(WithMessage(Plain("T"), "inner", {String("i", "1")}), "outer", {String("o", "2")});
  f.logger->Info("c", {NamedError("cause", nested)});
  // Context fields are flattened too.
  f.logger->With({Err(wrapped)})->Info("d");
  EXPECT_EQ(f.out->str(),
            "a\t{\"error\": \"M: T\", \"path\": \"p\", \"after\": 1}\n"
            "b\t{\"error\": \"T\", \"path\": \"p\"}\n"
            "c\t{\"cause\": \"outer: inner: T\", \"i\": \"1\", \"o\": \"2\"}\n"
            "d\t{\"error\": \"M: T\", \"path\": \"p\"}\n");
}

TEST(FlattenErrFieldsTest, ListsWithoutWrappersPassUnchanged) {
  Fields fields{String("k", "v"), Err(fendral::errors::Plain("plain"))};
  EXPECT_FALSE(FlattenErrFields(fields).has_value());
  // A wrapper without a cause leaves a field that writes nothing.
  auto flat = FlattenErrFields(Fields{Err(fendral::errors::WrapFields(nullptr, {String("k", "v")}))});
  ASSERT_TRUE(flat.has_value());
  ASSERT_EQ(flat->size(), 2u);
  EXPECT_EQ((*flat)[0].type, FieldType::kSkip);
  EXPECT_EQ((*flat)[1].key, "k");
}

TEST(EncodersTest, UnixtimeAndDefaultValueEncoders) {
  EncoderConfig cfg;
  cfg.message_key = "m";
  auto enc = AddUnixtime(NewJSONEncoder(cfg));
  Entry e;
  e.message = "x";
  e.time = TimePoint(std::chrono::milliseconds(1700000000999));
  enc->AddField(String("c", "1"));
  auto clone = enc->Clone();
  EXPECT_EQ(*clone->EncodeEntry(e, Fields{Int("n", 2)}), "{\"m\":\"x\",\"c\":\"1\",\"n\":2,\"unixtime\":1700000000}\n");

  EXPECT_EQ(MillisecondsDurationEncoder(std::chrono::microseconds(1500)).floating, 1.5);
  std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,6})?(Z|[+-]\d{4}))");
  EXPECT_TRUE(std::regex_match(ISO8610WithMicroTimeEncoder(std::chrono::system_clock::now()).string, iso));
  std::string whole = ISO8610WithMicroTimeEncoder(TimePoint(std::chrono::seconds(1700000000))).string;
  EXPECT_EQ(whole.find('.'), std::string::npos) << whole;
}

TEST(LoggerWriterTest, TrimsAndLogsEachWrite) {
  Fixture f;
  auto w = NewLoggerWriter(f.logger, Level::kInfo);
  EXPECT_EQ(w->Write("  some text \n"), nullptr);
  EXPECT_EQ(f.out->str(), "some text\n");
  // A disabled level writes nothing and still succeeds.
  auto quiet = NewLoggerWriter(std::make_shared<Logger>(NewNopCore()), Level::kError);
  EXPECT_EQ(quiet->Write("x"), nullptr);
}

}  // namespace
}  // namespace api::log::logcore
