#pragma once

#include "document/Metrics.h"
#include "document/MetricsBasis.h"
#include "persistence/FileFormat.h"

#include <optional>
#include <string>

namespace quom {

// The file member `metrics_basis`, members in file order.
ordered_json metrics_basis_to_json(const MetricsBasis& basis);

// The basis a checked file holds (validate_diagram has refused a bad one);
// nothing when the file has none.
std::optional<MetricsBasis> metrics_basis_from_json(const ordered_json& state);

// Why the member `metrics_basis` of a file is refused; nothing when it is
// absent or sound.
std::optional<std::string> metrics_basis_refusal(const ordered_json& state);

// The figures as `quom-cli metrics` prints them: unknown figures as null.
ordered_json metrics_to_json(const Metrics& metrics);

}  // namespace quom
