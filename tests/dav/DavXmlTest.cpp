// A multistatus answer read into responses: servers differ in prefixes, statuses and what they leave out.
#include "dav/DavXml.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    const char* body;
    // Each response as "href|displayname", "href|-" when no property came with 200.
    std::vector<std::string> expected;
};

// Flattens an answer to one string a response, so that a case compares hrefs, names, order and
// count at once. The parsed document is passed on unchecked: a body that is not XML has to come
// out as an empty list, not as an exception.
std::vector<std::string> read(const char* body) {
    const dav::XmlDoc doc = dav::parseXml(body);
    std::vector<std::string> out;
    // A null prop means that no property set came with 200; the dash keeps that apart from an
    // empty name, which would read "/d/|". The name is looked up by namespace, so x:displayname
    // and an unprefixed displayname both match.
    for (const auto& r : dav::responses(doc.get()))
        out.push_back(r.href + "|" +
                      (r.prop ? dav::textOf(dav::child(r.prop, dav::kDavNamespace, "displayname")) : "-"));
    return out;
}

TEST(DavXml, ReadsTheResponsesOfAMultistatusAnswer) {
    // In the second case the 404 set comes first, with an empty displayname: taking the first set
    // would give "/c/|" instead of "/c/|C".
    const Case cases[] = {
        {"two responses, any prefix, white space trimmed",
         R"(<x:multistatus xmlns:x="DAV:"><x:response><x:href> /a/ </x:href><x:propstat><x:prop>)"
         R"(<x:displayname>Home</x:displayname></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat>)"
         R"(</x:response><x:response><x:href>/a/b.ics</x:href><x:propstat><x:prop><x:displayname>B)"
         R"(</x:displayname></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response></x:multistatus>)",
         {"/a/|Home", "/a/b.ics|B"}},
        {"the 404 set is passed over for the 200 one",
         R"(<multistatus xmlns="DAV:"><response><href>/c/</href><propstat><prop><displayname/></prop>)"
         R"(<status>HTTP/1.1 404 Not Found</status></propstat><propstat><prop><displayname>C</displayname>)"
         R"(</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)",
         {"/c/|C"}},
        {"no property with 200",
         R"(<multistatus xmlns="DAV:"><response><href>/d/</href><propstat><prop><displayname/></prop>)"
         R"(<status>HTTP/1.1 403 Forbidden</status></propstat></response></multistatus>)",
         {"/d/|-"}},
        {"DAV: elements only: another namespace's response is no response",
         R"(<multistatus xmlns="DAV:" xmlns:o="urn:other"><o:response><href>/e/</href></o:response></multistatus>)",
         {}},
        {"not a multistatus", R"(<error xmlns="DAV:"><need-privileges/></error>)", {}},
        {"not XML at all", "<html><body>Bad gateway", {}},
        // No WebDAV answer declares a document type: one that does is refused whole, so no entity of
        // it is ever read or expanded.
        {"an external entity is never read",
         R"(<!DOCTYPE m [<!ENTITY secret SYSTEM "file:///etc/passwd">]><multistatus xmlns="DAV:"><response>)"
         R"(<href>/f/</href><propstat><prop><displayname>&secret;</displayname></prop>)"
         R"(<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)",
         {}},
        {"an internal entity is never expanded",
         R"(<!DOCTYPE m [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
         R"(<multistatus xmlns="DAV:"><response><href>&b;&b;</href></response></multistatus>)",
         {}},
    };
    // For the two entity cases only an empty list will do: dropping just the entity would still
    // leave a response, "/f/|" in the first. Expanded, the second href would be 200 letters long:
    // a is ten letters, b is ten times a, and b is used twice.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.body), c.expected) << c.what;
}

} // namespace
