#pragma once
// XML text that survives any bytes. File names need not be valid UTF-8 and
// may hold control characters that XML 1.0 forbids; both become U+FFFD
// rather than making the document unreadable.
#include <cstddef>
#include <string>
#include <string_view>

namespace tintora::cli {

// Valid UTF-8 without control characters (U+0000-001F, U+007F-009F) or the
// noncharacters U+FFFE and U+FFFF: each maximal invalid byte sequence and
// each such character becomes one U+FFFD.
std::string CleanXmlUtf8(std::string_view bytes);

// The first characters of clean UTF-8 that fit in `width` units, a
// character from U+1100 on (where the wide scripts begin) counting two; an
// ellipsis ends a shortened text and fits within the width too.
std::string FitText(std::string_view cleanUtf8, std::size_t width);

// Clean UTF-8 with & < > " ' written as entities: safe as element text and
// as an attribute value in either kind of quotes.
std::string EscapeXml(std::string_view cleanUtf8);

// Both steps: any bytes to text that can stand anywhere in an XML document.
inline std::string XmlText(std::string_view bytes) { return EscapeXml(CleanXmlUtf8(bytes)); }

}  // namespace tintora::cli
