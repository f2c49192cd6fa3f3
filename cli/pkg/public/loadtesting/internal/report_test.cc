#include "cli/pkg/public/loadtesting/internal/report.h"

#include <gtest/gtest.h>

#include <limits>

namespace cli::public_::loadtesting::internal {
namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;

lt::report::table::Report Report(std::vector<double> q, std::map<int64_t, int64_t> net,
                                 std::map<int64_t, int64_t> http) {
  lt::report::table::Report r;
  auto* quantiles = r.mutable_quantiles();
  const std::vector<void (lt::common::Quantiles::*)(double)> setters = {
      &lt::common::Quantiles::set_q50, &lt::common::Quantiles::set_q75, &lt::common::Quantiles::set_q80,
      &lt::common::Quantiles::set_q85, &lt::common::Quantiles::set_q90, &lt::common::Quantiles::set_q95,
      &lt::common::Quantiles::set_q98, &lt::common::Quantiles::set_q99, &lt::common::Quantiles::set_q100};
  for (size_t i = 0; i < q.size(); ++i) (quantiles->*setters[i])(q[i]);
  r.mutable_net_codes()->insert(net.begin(), net.end());
  r.mutable_http_codes()->insert(http.begin(), http.end());
  return r;
}

TEST(RenderTableReportResponse, TwoCasesShareOneOrderAndTheOverallCodes) {
  lt::GetTableReportResponse response;
  response.set_status(lt::report::READY);
  // Halves go to the even neighbour; codes are columns in ascending order.
  *response.mutable_overall() = Report({12.5, 13.5, 0.4, 20, 30, 40, 50, 60, 1234.5}, {{0, 90}, {110, 10}},
                                       {{500, 3}, {200, 90}, {404, 7}});
  // A code the overall report lacks adds to the case's total only.
  (*response.mutable_cases())["login-with-long-name"] = Report({1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0, 40}, {99, 5}},
                                                               {{200, 40}, {301, 5}});
  (*response.mutable_cases())["main"] = Report({2.5}, {{0, 50}, {110, 10}}, {{200, 50}, {404, 7}, {500, 3}});
  auto text = RenderTableReportResponse(response);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "Status: READY\n\n"
            "Response time quantiles (ms):\n\n"
            "                   case   Q50   Q75   Q80   Q85   Q90   Q95   Q98   Q99   Q100\n"
            "------------------------------------------------------------------------------\n"
            "                overall    12    14     0    20    30    40    50    60   1234\n"
            "   login-with-long-name     1     2     3     4     5     6     7     8      9\n"
            "                   main     2     0     0     0     0     0     0     0      0\n"
            "\n\nNet Codes (count):\n\n"
            "                   case   total    0   110\n"
            "------------------------------------------\n"
            "                overall     100   90    10\n"
            "   login-with-long-name      45   40     0\n"
            "                   main      60   50    10\n"
            "\n\nHttp Codes (count):\n\n"
            "                   case   total   200   404   500\n"
            "-------------------------------------------------\n"
            "                overall     100    90     7     3\n"
            "   login-with-long-name      45    40     0     0\n"
            "                   main      60    50     7     3\n");
}

TEST(RenderTableReportResponse, AnEmptyReplyRendersZeros) {
  auto text = RenderTableReportResponse(lt::GetTableReportResponse());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "Status: STATUS_UNSPECIFIED\n\n"
            "Response time quantiles (ms):\n\n"
            "      case   Q50   Q75   Q80   Q85   Q90   Q95   Q98   Q99   Q100\n"
            "-----------------------------------------------------------------\n"
            "   overall     0     0     0     0     0     0     0     0      0\n"
            "\n\nNet Codes (count):\n\n      case   total\n------------------\n   overall       0\n"
            "\n\nHttp Codes (count):\n\n      case   total\n------------------\n   overall       0\n");
}

// The total of counts whose sum no 64-bit number holds is still their sum.
TEST(RenderTableReportResponse, TotalsPastSixtyFourBits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  lt::GetTableReportResponse response;
  *response.mutable_overall() = Report({}, {{0, kMax}, {1, kMax}}, {{200, kMin}, {500, kMin}});
  auto text = RenderTableReportResponse(response);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("   overall   18446744073709551614   9223372036854775807   9223372036854775807\n"),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find("   overall   -18446744073709551616   -9223372036854775808   -9223372036854775808\n"),
            std::string::npos)
      << *text;
}

// A status the schema does not name shows its number, as a table cell does.
TEST(RenderTableReportResponse, AnUnnamedStatusShowsItsNumber) {
  lt::GetTableReportResponse response;
  response.set_status(static_cast<lt::report::Status>(42));
  auto text = RenderTableReportResponse(response);
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(text->starts_with("Status: 42\n\nResponse time quantiles (ms):\n")) << *text;
}

}  // namespace
}  // namespace cli::public_::loadtesting::internal
