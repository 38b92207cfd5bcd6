#pragma once

#include "platform/Platform.h"

#include <optional>
#include <string>

namespace quom {

// The export options the user chose last, kept in the user's settings
// (values out of range fall back to the defaults).
ExportOptions load_export_options();
void store_export_options(const ExportOptions& options);

// Opens the options dialog of `format` with the remembered options and
// remembers what was chosen; none when cancelled.
std::optional<ExportOptions> ask_export_options(Platform& platform, const std::string& format, bool with_paper);

}  // namespace quom
