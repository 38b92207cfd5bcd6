#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quom {

using ordered_json = nlohmann::ordered_json;

inline constexpr int DIAGRAM_FILE_VERSION = 4;

// A logical value as the file writes it: whole numbers as integers.
ordered_json json_number(double value);

// The file's text: indent 2, UTF-8 written as it is.
std::string diagram_to_text(const ordered_json& state);

// Checks every member the restore reads, before anything is cleared. Returns
// the reason for a refusal, naming the element kind, its id and the member.
std::optional<std::string> validate_diagram(const ordered_json& state);

// Nesting deeper than this is refused before parsing.
bool json_nesting_within(const std::string& text, int max_depth);

}  // namespace quom
