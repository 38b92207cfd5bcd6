#pragma once

#include "document/Document.h"
#include "persistence/FileFormat.h"

#include <optional>
#include <string>

namespace quom {

// The file structure of a diagram, version 4, members in file order.
ordered_json to_json(const Document& document, const DocumentMeta& meta);

// Writes the diagram to `path` durably (the previous file survives a failed
// write); the reason in German when it failed.
std::optional<std::string> save_document(const Document& document, const DocumentMeta& meta, const std::string& path);

}  // namespace quom
