#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <string_view>

// The pieces of a WebDAV server's XML answer that its readers need.
namespace dav {

inline constexpr const char* kDavNamespace = "DAV:";

using XmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>;

// No network, no entity expansion, no DTD: the answer is data, never instructions. Null when malformed.
XmlDoc parseXml(std::string_view body);

// An element of that namespace and name.
bool isElement(const xmlNode* node, const char* ns, const char* name);
// Its first child element of that namespace and name, or null.
const xmlNode* child(const xmlNode* node, const char* ns, const char* name);
// Its text, white space trimmed at both ends ("" for null).
std::string textOf(const xmlNode* node);

} // namespace dav
