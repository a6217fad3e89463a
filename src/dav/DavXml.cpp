/*
 * Parses a WebDAV answer with libxml2 and picks out the href and properties of each response in
 * it. The body goes through parseXml and the document through responses, which finds elements by
 * namespace and name and reads their text. Each Response's prop points into the document, so the
 * XmlDoc must outlive it.
 */
#include "dav/DavXml.h"

#include <libxml/parser.h>
#include <limits>

namespace dav {

XmlDoc parseXml(std::string_view body) {
    // xmlReadMemory takes an int length; a longer body is refused before the cast could cut its
    // size.
    if (body.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return XmlDoc(nullptr, xmlFreeDoc);
    XmlDoc doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc);
    // No WebDAV answer has a document type; one that declares entities would have them expanded as
    // its text is read (a few bytes becoming gigabytes).
    if (doc && (doc->intSubset || doc->extSubset))
        doc.reset();
    return doc;
}

bool isElement(const xmlNode* n, const char* ns, const char* name) {
    // Compares the namespace itself, not the prefix, so D:href and d:href both match when bound to
    // "DAV:".
    return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
           std::string_view(reinterpret_cast<const char*>(n->ns->href)) == ns &&
           std::string_view(reinterpret_cast<const char*>(n->name)) == name;
}

const xmlNode* child(const xmlNode* n, const char* ns, const char* name) {
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (isElement(c, ns, name))
            return c;
    return nullptr;
}

std::string textOf(const xmlNode* n) {
    if (!n)
        return {};
    // libxml2 returns a newly allocated string, freed here once copied.
    xmlChar* t = xmlNodeGetContent(n);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<Response> responses(const xmlDoc* doc) {
    std::vector<Response> out;
    const xmlNode* root = doc ? xmlDocGetRootElement(const_cast<xmlDoc*>(doc)) : nullptr;
    if (!isElement(root, kDavNamespace, "multistatus"))
        return out;
    for (const xmlNode* r = root->children; r; r = r->next) {
        if (!isElement(r, kDavNamespace, "response"))
            continue;
        Response response{textOf(child(r, kDavNamespace, "href")), nullptr};
        // Stops at the first propstat that has status 200 and a prop. The leading space ties the
        // match to the code's place in "HTTP/1.1 200 OK".
        for (const xmlNode* ps = r->children; ps && !response.prop; ps = ps->next)
            if (isElement(ps, kDavNamespace, "propstat") &&
                textOf(child(ps, kDavNamespace, "status")).find(" 200") != std::string::npos)
                response.prop = child(ps, kDavNamespace, "prop");
        out.push_back(std::move(response));
    }
    return out;
}

} // namespace dav
