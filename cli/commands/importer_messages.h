#pragma once
// The importer asks its questions and gives its notices in Swedish, and
// they stay so wherever they are recorded (`info`, its JSON). A person
// reading standard error gets an English rendering beside them, from one
// table over every text the readers can raise.
#include <cstddef>
#include <optional>
#include <string>

namespace tintora::cli {

// The English text for a question or notice of the importer, its variable
// parts (numbers, an extension, a chunk name) carried over; nothing for a
// text the table does not know (the readers' English ones among them).
std::optional<std::string> EnglishRendering(const std::string& message);

// Every pattern of the table, "*" standing for a variable part; for tests.
std::size_t ImporterMessagePatternCount();
const char* ImporterMessagePattern(std::size_t index);

}  // namespace tintora::cli
