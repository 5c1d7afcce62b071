/*
 * Wraps libxml2's pull reader for a caller that opens a stream, steps the reader itself and closes
 * it at the end. While it steps, the parser reports into the same XmlStream through a handler, and
 * the error stored there later words the fault. The line lookup carries state from one node to the
 * next, so a skipped node can spoil the line of the one after it.
 */
#include "station/xml_stream.hpp"

#include <mutex>

namespace nlnm {

namespace {

// Keeps the parser's first error, with its line, rather than letting libxml2 print it.
void keepXmlError(void* context, xmlErrorPtr error) {
    auto* stream = static_cast<XmlStream*>(context);
    if (error == nullptr || !stream->error.empty()) {
        return;
    }
    // Warnings are passed over, so that none takes the single place kept for an error.
    if (error->level != XML_ERR_ERROR && error->level != XML_ERR_FATAL) {
        return;
    }
    stream->errorLine = error->line;
    std::string_view message = xmlText(reinterpret_cast<const xmlChar*>(error->message));
    const std::size_t first = message.find_first_not_of(" \t\r\n");
    const std::size_t last = message.find_last_not_of(" \t\r\n");
    // A blank message still becomes some words, since an empty error means that none was seen.
    stream->error = first == std::string_view::npos
                        ? "an error"
                        : std::string(message.substr(first, last - first + 1));
}

} // namespace

bool openXmlStream(XmlStream& stream, int descriptor, const std::string& path) {
    // libxml2's globals are set up once, before any reader of any thread uses them.
    static std::once_flag initialized;
    std::call_once(initialized, xmlInitParser);
    stream.reader = xmlReaderForFd(descriptor, path.c_str(), nullptr,
                                   XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOERROR |
                                       XML_PARSE_NOWARNING);
    if (stream.reader == nullptr) {
        return false;
    }
    xmlTextReaderSetStructuredErrorHandler(stream.reader, keepXmlError, &stream);
    return true;
}

void closeXmlStream(XmlStream& stream) {
    if (stream.reader != nullptr) {
        // The descriptor stays open, as libxml2 leaves it to the caller; the null makes a second
        // call do nothing.
        xmlFreeTextReader(stream.reader);
        stream.reader = nullptr;
    }
}

long long xmlStreamLine(XmlStream& stream, int type, int depth) {
    const xmlNodePtr node = xmlTextReaderCurrentNode(stream.reader);
    const bool text = type == XML_READER_TYPE_TEXT ||
                      type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                      type == XML_READER_TYPE_WHITESPACE;
    // Worked out before the fields below are overwritten with this node's own values.
    const bool afterText = stream.textBefore && stream.textDepth == depth;
    stream.textBefore = text;
    stream.textDepth = depth;
    long long line = node != nullptr ? xmlGetLineNo(node) : -1;
    if (node != nullptr && node->line == 65535 && !text && afterText) {
        line = stream.textLine;
    }
    if (line <= 0) {
        line = xmlTextReaderGetParserLineNumber(stream.reader);
    }
    if (text) {
        stream.textLine = line;
    }
    return line;
}

std::pair<long long, std::string> xmlStreamFault(const XmlStream& stream) {
    if (!stream.error.empty()) {
        return {stream.errorLine, "not well-formed XML: " + stream.error};
    }
    return {xmlTextReaderGetParserLineNumber(stream.reader), "not well-formed XML"};
}

std::string_view xmlText(const xmlChar* text) {
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text));
}

std::optional<std::string> keptXmlText(xmlChar* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    // Copied before the free, as the view points into that memory.
    std::string text(xmlText(value));
    xmlFree(value);
    return text;
}

std::optional<std::string> xmlStreamAttribute(xmlTextReaderPtr reader, const char* name) {
    return keptXmlText(xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name)));
}

} // namespace nlnm
