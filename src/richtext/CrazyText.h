#pragma once

#include "platform/services/Log.h"
#include "richtext/AttributedString.h"

#include <random>
#include <string>
#include <vector>

namespace richtext {

// The editor's playful restyling of a selection: every character but attachments gets a random font
// from fontNames (never the first of the list), a random whole size from 17 to 36 and a random opaque
// colour. Attachments are kept and logged. Works on a copy, so the caller replaces the selection with
// the result all at once.
AttributedString crazyText(const AttributedString& selection, const std::vector<std::string>& fontNames,
                           std::mt19937& random, services::Log& log);

} // namespace richtext
