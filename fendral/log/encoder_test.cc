/*
 * Pins down the exact text the JSON and console encoders produce, comparing whole lines with
 * literals so that key order, spacing, escaping and line endings all count. FullConfig and
 * SampleEntry supply a shared setup; cases that need fewer elements start from a bare
 * EncoderConfig, whose empty keys leave elements out. Lines go through EncodeEntry, except in the
 * last test, which rebuilds a line from EncodeLine's pieces and requires the same bytes.
 */
#include "fendral/log/encoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "fendral/errors/error.h"

namespace fendral::log {
namespace {

// function_key stays empty, so the caller's function is absent from the expected lines;
// console_separator stays empty too, which gives the tabs in the console ones.
EncoderConfig FullConfig() {
  EncoderConfig cfg;
  cfg.message_key = "msg";
  cfg.level_key = "level";
  cfg.time_key = "ts";
  cfg.name_key = "logger";
  cfg.caller_key = "caller";
  cfg.stacktrace_key = "stack";
  cfg.time_encoder = EpochTimeEncoder;
  cfg.duration_encoder = SecondsDurationEncoder;
  return cfg;
}

Entry SampleEntry() {
  Entry e;
  e.level = Level::kWarn;
  // 1500 ms is exactly 1.5 seconds in binary floating point, so the expected "ts" has no rounding
  // digits.
  e.time = TimePoint(std::chrono::milliseconds(1500));
  e.logger_name = "grpc";
  e.message = "hello";
  // The path is deeper than one directory so that the short caller form shows: only
  // log/encoder.cc:42 is expected to remain.
  e.caller = Caller{true, "/src/fendral/log/encoder.cc", 42, "f"};
  return e;
}

TEST(JSONEncoderTest, EntryLayoutCompactAndSpaced) {
  auto enc = NewJSONEncoder(FullConfig());
  enc->AddField(String("ctx", "c"));
  // Skip sits between two written fields to show that it leaves no doubled comma. The 250 ms
  // duration comes out as 0.25 through SecondsDurationEncoder.
  Fields fields{Int("n", -3), Bool("b", true), Duration("d", std::chrono::milliseconds(250)), Skip(),
                Err(fendral::errors::Plain("bad")), Json("j", nlohmann::json{{"a", {1, 2}}})};
  EXPECT_EQ(*enc->EncodeEntry(SampleEntry(), fields),
            R"({"level":"warn","ts":1.5,"logger":"grpc","caller":"log/encoder.cc:42","msg":"hello","ctx":"c",)"
            R"("n":-3,"b":true,"d":0.25,"error":"bad","j":{"a":[1,2]}})"
            "\n");
  Entry e = SampleEntry();
  // The stack comes after the entry's own fields, and its newline and tab must be escaped to keep
  // the entry on one line.
  e.stack = "f\n\tx:1";
  auto spaced = NewJSONEncoder(FullConfig(), /*spaced=*/true);
  EXPECT_EQ(*spaced->EncodeEntry(e, Fields{String("k", "v")}),
            R"({"level": "warn", "ts": 1.5, "logger": "grpc", "caller": "log/encoder.cc:42", "msg": "hello", )"
            R"("k": "v", "stack": "f\n\tx:1"})"
            "\n");
}

TEST(JSONEncoderTest, ValueEscapingAndNumbers) {
  // Each row is one field and the object expected for it, without the line ending, which the loop
  // adds. The rows include edges: a control byte, invalid UTF-8, 1e21 written without an exponent,
  // non-finite numbers as strings, and the largest uint64, which an int64 could not hold.
  struct Case {
    Field field;
    const char* want;
  } cases[] = {
      {String("s", "q\"\\\n\r\t\x01\x7f"), R"({"s":"q\"\\\n\r\t\u0001)" "\x7f" R"("})"},
      {String("u", "я\xff"), R"({"u":"я\ufffd"})"},
      {Float64("f", 0.1), R"({"f":0.1})"},
      {Float64("f", 1e21), R"({"f":1000000000000000000000})"},
      {Float64("f", NAN), R"({"f":"NaN"})"},
      {Float64("f", -INFINITY), R"({"f":"-Inf"})"},
      {Uint64("u", 18446744073709551615ull), R"({"u":18446744073709551615})"},
      {Strings("l", {"a", "b"}), R"({"l":["a","b"]})"},
  };
  EncoderConfig cfg;  // no entry keys: only the fields show
  auto enc = NewJSONEncoder(cfg);
  for (const auto& c : cases) {
    EXPECT_EQ(*enc->EncodeEntry(Entry{}, std::span<const Field>(&c.field, 1)), std::string(c.want) + "\n");
  }
}

TEST(ConsoleEncoderTest, TabSeparatedElementsThenSpacedFields) {
  auto enc = NewConsoleEncoder(FullConfig());
  EXPECT_EQ(*enc->EncodeEntry(SampleEntry(), Fields{String("k", "v"), Int("n", 1)}),
            "1.5\twarn\tgrpc\tlog/encoder.cc:42\thello\t{\"k\": \"v\", \"n\": 1}\n");
  // No fields: no trailing tab; a stack follows on the next line.
  Entry e = SampleEntry();
  e.stack = "f\n\tx:1";
  EncoderConfig cfg;
  cfg.message_key = "m";
  cfg.stacktrace_key = "s";
  // Unlike in JSON, the console stack is written raw, so its own newline and tab reach the output.
  EXPECT_EQ(*NewConsoleEncoder(cfg)->EncodeEntry(e, {}), "hello\nf\n\tx:1\n");
  // Skipped fields are not there: neither a separator nor an empty object.
  EXPECT_EQ(*NewConsoleEncoder(cfg)->EncodeEntry(SampleEntry(), Fields{Skip()}), "hello\n");
  // Skipped fields before and between written ones must neither open the object early nor add a
  // comma.
  EXPECT_EQ(*NewConsoleEncoder(cfg)->EncodeEntry(SampleEntry(), Fields{Skip(), Int("n", 1), Skip(), Int("m", 2)}),
            "hello\t{\"n\": 1, \"m\": 2}\n");
  // Only fields: the object starts the line.
  e.message.clear();
  EXPECT_EQ(*NewConsoleEncoder(cfg)->EncodeEntry(SampleEntry(), Fields{Int("n", 1)}), "hello\t{\"n\": 1}\n");
  // Without its key the message is left out although the entry has one, and the object then starts
  // the line with no separator before it.
  cfg.message_key.clear();
  EXPECT_EQ(*NewConsoleEncoder(cfg)->EncodeEntry(SampleEntry(), Fields{Int("n", 1)}), "{\"n\": 1}\n");
}

TEST(ConsoleEncoderTest, ContextFieldsComeFirstAndClonesAreIndependent) {
  EncoderConfig cfg;
  cfg.message_key = "m";
  auto base = NewConsoleEncoder(cfg);
  // The clone is taken before the context field is added, so the last check fails if the two share
  // their context.
  auto with = base->Clone();
  with->AddField(String("a", "1"));
  EXPECT_EQ(*with->EncodeEntry(SampleEntry(), Fields{String("b", "2")}), "hello\t{\"a\": \"1\", \"b\": \"2\"}\n");
  EXPECT_EQ(*base->EncodeEntry(SampleEntry(), {}), "hello\n");
}

// A line is made of the encoder's text and, standing in it as they are,
// the texts of its large raw JSON fields: the pieces make the line that
// EncodeEntry gives, and a large field's piece is the field's own text.
TEST(EncoderLineTest, LargeRawJsonFieldsStandInTheLineUncopied) {
  // The wrapper adds 8 bytes to kInsertedSize, which puts this text just past the size at which a
  // raw field is inserted.
  const std::string large = "{\"k\":\"" + std::string(kInsertedSize, 'x') + "\"}";
  // The small raw field between the two large ones must be copied into the text, so exactly two
  // insertions are expected, in field order.
  const Fields fields{String("a", "1"), RawJson("request", large), RawJson("small", "{}"), RawJson("reply", large),
                      Int("n", 2)};
  EncoderConfig cfg = FullConfig();
  struct Row {
    const char* name;
    std::unique_ptr<Encoder> encoder;
  } rows[] = {
      {"console", NewConsoleEncoder(cfg)}, {"json", NewJSONEncoder(cfg)}, {"spaced json", NewJSONEncoder(cfg, true)}};
  for (Row& row : rows) {
    row.encoder->AddField(String("ctx", "c"));
    const auto line = row.encoder->EncodeLine(SampleEntry(), fields);
    ASSERT_TRUE(line.ok()) << row.name;
    ASSERT_EQ(line->inserted.size(), 2u) << row.name;
    std::string joined;
    for (std::string_view piece : line->Pieces()) joined += piece;
    EXPECT_EQ(joined, *row.encoder->EncodeEntry(SampleEntry(), fields)) << row.name;
    // Comparing addresses rather than contents proves that the piece refers to the field's own
    // string; a copy would hold equal text elsewhere.
    EXPECT_EQ(line->inserted[0].text.data(), fields[1].string.data()) << row.name;
    EXPECT_EQ(line->inserted[1].text.data(), fields[3].string.data()) << row.name;
    // With both large texts kept outside, little is left here; copying either one in would exceed
    // the bound a thousandfold.
    EXPECT_LT(line->text.size(), 1024u) << row.name;
  }
}

}  // namespace
}  // namespace fendral::log
