#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The pieces of a WebDAV server's XML answer that its readers need.
namespace dav {

inline constexpr const char* kDavNamespace = "DAV:";

using XmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>;

// No network, no entity expansion, no DTD: the answer is data, never instructions. Null when malformed
// or when it declares a document type.
XmlDoc parseXml(std::string_view body);

// An element of that namespace and name.
bool isElement(const xmlNode* node, const char* ns, const char* name);
// Its first child element of that namespace and name, or null.
const xmlNode* child(const xmlNode* node, const char* ns, const char* name);
// Its text, white space trimmed at both ends ("" for null).
std::string textOf(const xmlNode* node);

// One response of a multistatus answer: its href, and the properties that came with status 200 (null
// when none did).
struct Response {
    std::string href;
    const xmlNode* prop = nullptr;
};
// The responses of a multistatus answer, in order; none when the document is not one.
std::vector<Response> responses(const xmlDoc* doc);

} // namespace dav
