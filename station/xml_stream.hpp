// An XML document read as a stream by libxml2's reader, as the station's files are (PSD XML
// documents, StationXML): with no network, no entity substituted and no DTD loaded, so that a
// document names no file nor address that is then read; the parser's first error kept with its
// line rather than printed; and each node's line, right beyond line 65 535 too.
#pragma once

#include <libxml/xmlreader.h>

#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

struct XmlStream {
    xmlTextReaderPtr reader = nullptr;
    long long errorLine = 0;
    std::string error; // the first error the parser told, empty while none
    // The node before the one at hand was a text at `textDepth`, which ends on `textLine`.
    bool textBefore = false;
    int textDepth = 0;
    long long textLine = 0;
};

// Starts reading the document of `descriptor` (named `path` for libxml2's messages); false
// where libxml2 cannot. `stream` must stay where it is while it is read.
bool openXmlStream(XmlStream& stream, int descriptor, const std::string& path);

// Frees the reader, where there is one.
void closeXmlStream(XmlStream& stream);

// The line of the reader's node of `type` at `depth`. A node keeps the line where its start tag
// ends up to line 65 534, and beyond it a text node keeps the line where it ends
// (XML_PARSE_BIG_LINES): for an element beyond it, the line of the text just before it, where
// the element starts. The parser's own line runs ahead of its nodes, as the reader parses a
// block at a time: it is the last resort. Called for every node, in turn.
long long xmlStreamLine(XmlStream& stream, int type, int depth);

// What is wrong with a document the reader stopped in: its line and "not well-formed XML: ...".
std::pair<long long, std::string> xmlStreamFault(const XmlStream& stream);

// libxml2's text as a view; empty for none.
std::string_view xmlText(const xmlChar* text);

// An attribute's text that libxml2 gives to be freed, kept and freed; none for null.
std::optional<std::string> keptXmlText(xmlChar* value);

// The attribute `name` of the reader's element; none where it has none.
std::optional<std::string> xmlStreamAttribute(xmlTextReaderPtr reader, const char* name);

} // namespace nlnm
