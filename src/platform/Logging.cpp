/*
 * Defines four logging categories whose QtInfoMsg threshold leaves debug output off by default.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcElements, "quom.elements", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInteraction, "quom.interaction", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "quom.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcResources, "quom.resources", QtInfoMsg)
