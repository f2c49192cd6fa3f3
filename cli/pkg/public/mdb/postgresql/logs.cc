// The text lines of list-logs: the server's and the connection pooler's.
#include <cctype>

#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/public/mdb/postgresql/engine.h"
#include "pkg/strutil/case.h"

namespace cli::public_::mdb::postgresql {

namespace {

// "[ <time> <host>,<five fields> ]: <severity padded to 8> <text>".
std::string Line(const engine::LogRecord& r, const std::string& f3, const std::string& f4, const std::string& f5,
                 const std::string& f6, const std::string& f7, const std::string& severity, const std::string& text) {
  const std::string& host = r["hostname"];
  return fmt::format("[ {} {},{},{},{},{},{} ]: {:<8} {}", encoder::PrintTimestampISO8601(r.timestamp),
                     host.substr(0, host.find('.')), f3, f4, f5, f6, f7, severity + ":", text);
}

}  // namespace

std::string FormatPostgreSQLLogLine(const engine::LogRecord& r) {
  return Line(r, r["application_name"], r["user_name"], r["database_name"], r["process_id"], r["sql_state_code"],
              r["error_severity"], r["message"]);
}

std::string FormatPoolerLogLine(const engine::LogRecord& r) {
  // A record of a session carries "session_id" (empty or not).
  if (r.message.count("session_id")) {
    return Line(r, r["user"], r["db"], r["pid"], r["session_id"], r["source"], r["level"], r["text"]);
  }
  return Line(r, r["user"], r["db"], r["pid"], r["client_id"], r["server_id"], pkg::strutil::ToUpper(r["level"]),
              r["text"]);
}

}  // namespace cli::public_::mdb::postgresql
