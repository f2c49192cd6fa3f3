#include "cli/pkg/public/loadtesting/internal/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/encoder/visible_text.h"

namespace cli::public_::loadtesting::internal {

namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;
using Row = std::vector<std::string>;
using Table = std::vector<Row>;
using CodeMap = google::protobuf::Map<int64_t, int64_t>;

// Whole milliseconds, an exact half going to the even neighbour.
std::string FormatQuantile(double v) { return fmt::format("{:.0f}", std::nearbyint(v)); }

Row makeQuantilesRow(const std::string& name, const lt::common::Quantiles& q) {
  Row row{encoder::VisibleText(name)};
  for (double v : {q.q50(), q.q75(), q.q80(), q.q85(), q.q90(), q.q95(), q.q98(), q.q99(), q.q100()}) {
    row.push_back(FormatQuantile(v));
  }
  return row;
}

// The codes of the map in ascending order, and the header they give.
std::pair<std::vector<int64_t>, Row> makeHeaderRowFromMap(const Row& prefix, const CodeMap& codes) {
  std::vector<int64_t> list;
  for (const auto& [code, count] : codes) list.push_back(code);
  std::sort(list.begin(), list.end());
  Row header = prefix;
  for (int64_t code : list) header.push_back(std::to_string(code));
  return {list, header};
}

// The total counts every code of the map, listed or not.
Row makeCodesRow(const std::string& name, const CodeMap& codes, const std::vector<int64_t>& list) {
  Row row{encoder::VisibleText(name), "0"};
  row.resize(2 + list.size(), "0");
  // Wider than the counts, so that no sum of them wraps.
  __int128 total = 0;
  for (const auto& [code, count] : codes) {
    total += count;
    auto it = std::find(list.begin(), list.end(), code);
    if (it != list.end()) row[2 + (it - list.begin())] = std::to_string(count);
  }
  row[1] = fmt::format("{}", total);
  return row;
}

void renderTable(std::string& out, const Table& rows) {
  if (rows.empty()) return;
  std::vector<size_t> widths(rows.front().size(), 0);
  for (const Row& row : rows) {
    for (size_t i = 0; i < widths.size() && i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  size_t rule = 0;
  for (size_t w : widths) rule += w + 3;
  auto line = [&](const Row& row) {
    for (size_t i = 0; i < widths.size(); ++i) out += fmt::format("{:>{}}", i < row.size() ? row[i] : "", widths[i] + 3);
    out += "\n";
  };
  out += "\n";
  line(rows.front());
  out += std::string(rule, '-') + "\n";
  for (size_t i = 1; i < rows.size(); ++i) line(rows[i]);
}

}  // namespace

fendral::errors::Result<std::string> RenderTableReportResponse(const lt::GetTableReportResponse& response) {
  const lt::report::table::Report& overall = response.overall();
  Table quantiles{{"case", "Q50", "Q75", "Q80", "Q85", "Q90", "Q95", "Q98", "Q99", "Q100"}};
  quantiles.push_back(makeQuantilesRow("overall", overall.quantiles()));
  auto [net_list, net_header] = makeHeaderRowFromMap({"case", "total"}, overall.net_codes());
  Table net{net_header, makeCodesRow("overall", overall.net_codes(), net_list)};
  auto [http_list, http_header] = makeHeaderRowFromMap({"case", "total"}, overall.http_codes());
  Table http{http_header, makeCodesRow("overall", overall.http_codes(), http_list)};
  // One pass over the cases, by name, so that the three tables list them in
  // one order and a rendering is the same every time.
  std::vector<std::pair<std::string, const lt::report::table::Report*>> cases;
  for (const auto& [name, report] : response.cases()) cases.emplace_back(name, &report);
  std::sort(cases.begin(), cases.end());
  for (const auto& [name, r] : cases) {
    const lt::report::table::Report& report = *r;
    quantiles.push_back(makeQuantilesRow(name, report.quantiles()));
    net.push_back(makeCodesRow(name, report.net_codes(), net_list));
    http.push_back(makeCodesRow(name, report.http_codes(), http_list));
  }
  std::string out = fmt::format("Status: {}\n\n", encoder::CellText(response.status()));
  out += "Response time quantiles (ms):\n";
  renderTable(out, quantiles);
  out += "\n\nNet Codes (count):\n";
  renderTable(out, net);
  out += "\n\nHttp Codes (count):\n";
  renderTable(out, http);
  return out;
}

}  // namespace cli::public_::loadtesting::internal
