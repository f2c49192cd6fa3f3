// ldns's headers as C++ includes them, and owning handles of its records
// and their fields, freed as ldns frees them.
//
//   pkg::ldnsutil::RdfPtr name(ldns_dname_new_frm_str("api.test"));
#pragma once

// Defines __bool_true_false_are_defined, without which ldns's headers
// redefine bool, true and false as macros.
#include <stdbool.h>  // NOLINT

#include <ldns/ldns.h>

#include <memory>

namespace pkg::ldnsutil {

struct RdfFree {
  void operator()(ldns_rdf* rdf) const { ldns_rdf_deep_free(rdf); }
};
struct RrFree {
  void operator()(ldns_rr* rr) const { ldns_rr_free(rr); }
};
using RdfPtr = std::unique_ptr<ldns_rdf, RdfFree>;
using RrPtr = std::unique_ptr<ldns_rr, RrFree>;

}  // namespace pkg::ldnsutil
