// The six counters of a check run. Each walker thread keeps its own record
// and sends it to the driver once, which sums them; a record is never shared
// between threads. All additions saturate at the largest 64-bit value.
#pragma once

#include <cstdint>

#include "support/rules.h"
#include "support/saturating.h"

namespace vorel::cli {

using support::saturating_add;

struct CheckCounters {
  uint64_t files = 0;     // files checked and reported
  uint64_t errors = 0;    // error findings plus files whose check failed
  uint64_t warnings = 0;
  uint64_t infos = 0;
  uint64_t hints = 0;
  uint64_t fixed = 0;     // edits applied by --fix

  /// The counter a finding of `severity` adds to.
  uint64_t& of_severity(support::Severity severity) {
    static constexpr uint64_t CheckCounters::*kBySeverity[] = {
        &CheckCounters::errors, &CheckCounters::warnings, &CheckCounters::infos,
        &CheckCounters::hints};
    return this->*kBySeverity[static_cast<uint8_t>(severity)];
  }

  /// errors + warnings + infos + hints.
  uint64_t problems() const {
    return saturating_add(saturating_add(errors, warnings), saturating_add(infos, hints));
  }

  CheckCounters& operator+=(const CheckCounters& o) {
    files = saturating_add(files, o.files);
    errors = saturating_add(errors, o.errors);
    warnings = saturating_add(warnings, o.warnings);
    infos = saturating_add(infos, o.infos);
    hints = saturating_add(hints, o.hints);
    fixed = saturating_add(fixed, o.fixed);
    return *this;
  }

  bool operator==(const CheckCounters&) const = default;
};

/// Adds one to `counter`, staying at the maximum.
inline void bump(uint64_t& counter, uint64_t by = 1) { counter = saturating_add(counter, by); }

}  // namespace vorel::cli
