// The compiled-in endpoint tables of the private APIs, one per environment
// and stability level. Each method builds a fresh table and its endpoint set
// (new objects on every call); the environment registry calls them once.
#pragma once

#include <memory>
#include <span>

#include "api/orupsdk/prefix_endpoints.h"

namespace api::orupendpoints {

enum class EntryOption { kNone, kSkipTLSVerify, kPlaintext };

// One row of a table: a prefix relative to the private namespace, its
// "host:port" and at most one option.
struct TableEntry {
  const char* prefix;
  const char* addr;
  EntryOption option;
};

// A new table of fresh parameter records, one per row.
orupsdk::ORUPPrefixToEndpoint BuildTable(std::span<const TableEntry> rows);

struct stableEndpoints {
  std::shared_ptr<orupsdk::PrefixEndpoints> Prod() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> PreProd() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> Quenby() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> Drovik() const;
};

struct unstableEndpoints {
  std::shared_ptr<orupsdk::PrefixEndpoints> Prod() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> PreProd() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> Quenby() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> Drovik() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> Sorvel() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> Ulvane() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> BrevaneAwsPreprod() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> BrevaneAwsProd() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> InternalDev() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> InternalPrestable() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> InternalProd() const;
  // The internal production table under the cloud's own name.
  std::shared_ptr<orupsdk::PrefixEndpoints> Zarvok() const { return InternalProd(); }
  std::shared_ptr<orupsdk::PrefixEndpoints> Testing() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> CloudVM() const;
  std::shared_ptr<orupsdk::PrefixEndpoints> HwBlueLab() const;
};

}  // namespace api::orupendpoints
