#pragma once

#include "document/Document.h"
#include "persistence/FileFormat.h"

namespace quom {

// The file structure of a diagram, version 4, members in file order.
ordered_json to_json(const Document& document, const DocumentMeta& meta);

}  // namespace quom
