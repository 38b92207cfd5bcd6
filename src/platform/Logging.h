#pragma once

#include <QLoggingCategory>

#include <string>

// Diagnostics of the core. Debug lines (what was created or deleted) are off
// unless enabled, e.g. QT_LOGGING_RULES="quom.*.debug=true"; warnings (a file
// that failed, a resource that is missing) are on.
Q_DECLARE_LOGGING_CATEGORY(lcElements)
Q_DECLARE_LOGGING_CATEGORY(lcInteraction)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcResources)

namespace quom {
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace quom
