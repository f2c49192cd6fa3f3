// For the tests that a walk over a message builds the schema files of the
// types the message holds and no others: a PostgreSQL cluster holding the
// settings of version 15 (each version's settings are a large file of its
// own), and which of three versions' files the process has built. Run such a
// test in a process of its own, where no file is built before.
//   auto cluster = oru::testing::PostgresqlCluster15();
//   ... walk it ...
//   std::fprintf(stderr, "%s\n", oru::testing::BuiltSettingsFiles().c_str());  // "built 15: 1, 10: 0, 16: 0"
#pragma once

#include <memory>
#include <string>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace oru::testing {

// A zarvok.cloud.mdb.postgresql.v1.Cluster named "pg-1" whose config holds an
// empty postgresql_config_15; set through reflection, which asks no other
// field for its type.
std::unique_ptr<google::protobuf::Message> PostgresqlCluster15();

// "built 15: B, 10: B, 16: B", each B 1 when the settings file of that
// version is built, else 0.
std::string BuiltSettingsFiles();

}  // namespace oru::testing
