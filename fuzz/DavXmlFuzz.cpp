// What a WebDAV or CalDAV server answers: the XML reader and the multistatus walk that the sync store
// and the calendar's CalDAV reads share, and the sync store's reading of the record's properties.
#include "dav/DavXml.h"
#include "sync/WebDavCloudBackend.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const dav::XmlDoc doc = dav::parseXml(text);
    std::size_t seen = 0;
    for (const dav::Response& response : dav::responses(doc.get())) {
        seen += response.href.size();
        if (response.prop) {
            if (!dav::isElement(response.prop, dav::kDavNamespace, "prop"))
                __builtin_trap();
            for (const xmlNode* c = response.prop->children; c; c = c->next)
                seen += dav::textOf(c).size();
            seen += dav::textOf(dav::child(response.prop, dav::kDavNamespace, "getetag")).size();
        }
    }
    // Nothing is expanded: what is read back is never more than what came in.
    if (seen > size)
        __builtin_trap();
    const auto parsed = cloudsync::parseRecordProperties(std::span<const std::uint8_t>(data, size));
    // An answer that did not parse is never read as properties ("no record").
    if (!doc && std::holds_alternative<cloudsync::WebDavProperties>(parsed))
        __builtin_trap();
    return 0;
}
