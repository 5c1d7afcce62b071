// FDSN StationXML read as a stream by libxml2's reader: the document's elements are passed one
// by one, and each Channel is expanded into a tree of its own, read and let go, so that a
// network's inventory of many MB takes no more memory than one channel.
#include "console/number_reader.hpp"
#include "console/text_console.hpp"
#include "records/station_response.hpp"
#include "station/xml_stream.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace nlnm {

namespace {

// ---- the document as a stream ----

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

ResponseFault xmlFault(const XmlStream& stream) {
    auto [line, why] = xmlStreamFault(stream);
    return {line, std::move(why)};
}

// The attribute `name` of `element`: xmlGetProp matches the name whatever its namespace.
std::optional<std::string> attribute(const xmlNode* element, const char* name) {
    return keptXmlText(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
}

// ---- a Channel's tree ----

std::string_view localName(const xmlNode* node) {
    return xmlText(node->name);
}

bool isElement(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && localName(node) == name;
}

// The first child element of `parent` named `name`, after `after` where given; null where none.
const xmlNode* child(const xmlNode* parent, std::string_view name, const xmlNode* after = nullptr) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (const xmlNode* node = after != nullptr ? after->next : parent->children; node != nullptr;
         node = node->next) {
        if (isElement(node, name)) {
            return node;
        }
    }
    return nullptr;
}

// The line of an element of a Channel's tree, as xmlStreamLine finds it: beyond line 65 534, the
// line where the text before it ends.
long long elementLine(const xmlNode* element) {
    if (element->line != 65535) {
        return element->line;
    }
    if (element->prev != nullptr && element->prev->type == XML_TEXT_NODE) {
        return xmlGetLineNo(element->prev);
    }
    return xmlGetLineNo(element);
}

// The element's own text, its blanks at both ends left out; empty where there is no element.
// An entity reference is not followed, as none is substituted.
std::string elementText(const xmlNode* element) {
    if (element == nullptr) {
        return {};
    }
    std::string text;
    for (const xmlNode* node = element->children; node != nullptr; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            text += xmlText(node->content);
        }
    }
    return std::string(trimmed(text));
}

std::string quoted(std::string_view text) {
    return "\"" + printableText(text) + "\"";
}

// The number that is the whole of `text`, as xs:double writes it but for INF and NaN, which
// no response holds.
std::optional<double> wholeNumber(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.front() == '\t') {
        return std::nullopt;
    }
    const NumberPrefix number = numberPrefix(text);
    if (number.length != text.size() || !std::isfinite(number.value)) {
        return std::nullopt;
    }
    return number.value;
}

std::optional<ResponseFault> readNumber(const xmlNode* element, double& value) {
    const std::string text = elementText(element);
    const std::optional<double> number = wholeNumber(text);
    if (!number) {
        return ResponseFault{elementLine(element), std::string(localName(element)) + " " +
                                                       quoted(text) + " is not a number"};
    }
    value = *number;
    return std::nullopt;
}

// The number in the child `name` of `parent`, where it has one; `value` is left as it is where
// it has none.
std::optional<ResponseFault> readChildNumber(const xmlNode* parent, std::string_view name,
                                             double& value, bool* found = nullptr) {
    const xmlNode* element = child(parent, name);
    if (found != nullptr) {
        *found = element != nullptr;
    }
    return element != nullptr ? readNumber(element, value) : std::nullopt;
}

// The numbers of every child `name` of `parent`, in their order.
std::optional<ResponseFault> readNumbers(const xmlNode* parent, std::string_view name,
                                         std::vector<double>& values) {
    for (const xmlNode* element = child(parent, name); element != nullptr;
         element = child(parent, name, element)) {
        double value = 0;
        if (std::optional<ResponseFault> fault = readNumber(element, value)) {
            return fault;
        }
        values.push_back(value);
    }
    return std::nullopt;
}

// Every Zero or Pole (`name`) of a PolesZeros, each a Real and an Imaginary part.
std::optional<ResponseFault> readRoots(const xmlNode* polesZeros, std::string_view name,
                                       std::vector<std::complex<double>>& roots) {
    for (const xmlNode* root = child(polesZeros, name); root != nullptr;
         root = child(polesZeros, name, root)) {
        double parts[2] = {0, 0};
        const char* partNames[2] = {"Real", "Imaginary"};
        for (int i = 0; i < 2; ++i) {
            const xmlNode* part = child(root, partNames[i]);
            if (part == nullptr) {
                return ResponseFault{elementLine(root),
                                     std::string(name) + " has no " + partNames[i] + " part"};
            }
            if (std::optional<ResponseFault> fault = readNumber(part, parts[i])) {
                return fault;
            }
        }
        roots.emplace_back(parts[0], parts[1]);
    }
    return std::nullopt;
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// The Name of the InputUnits of `element`; empty where it names none.
std::string inputUnitsName(const xmlNode* element) {
    const xmlNode* name = child(child(element, "InputUnits"), "Name");
    return name != nullptr ? elementText(name) : std::string();
}

struct Motion {
    MotionUnits units;
    double metresPerUnit;
};

// The ground motion that unit names as the SEED convention writes them stand for, without
// regard to case: a length (M, CM, MM, UM, NM), per second (/S), or per second squared (/S**2,
// also written /S^2, /S2 or /S/S; SEC for S). None for any other unit (PA, V, COUNTS, RAD/S).
std::optional<Motion> groundMotion(std::string_view name) {
    std::string text;
    for (const char c : upperCase(name)) {
        if (c != ' ' && c != '\t') {
            text += c;
        }
    }
    const std::size_t slash = text.find('/');
    const std::string length = text.substr(0, slash);
    const std::string perTime = slash == std::string::npos ? "" : text.substr(slash);
    struct Length {
        const char* name;
        double metres;
    };
    static const Length LENGTHS[] = {
        {"M", 1}, {"CM", 1e-2}, {"MM", 1e-3}, {"UM", 1e-6}, {"NM", 1e-9}};
    const Length* found = nullptr;
    for (const Length& candidate : LENGTHS) {
        if (length == candidate.name) {
            found = &candidate;
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    if (perTime.empty()) {
        return Motion{MotionUnits::DISPLACEMENT, found->metres};
    }
    if (perTime == "/S" || perTime == "/SEC") {
        return Motion{MotionUnits::VELOCITY, found->metres};
    }
    for (const char* squared :
         {"/S**2", "/S^2", "/S2", "/S/S", "/SEC**2", "/SEC^2", "/SEC2", "/SEC/SEC"}) {
        if (perTime == squared) {
            return Motion{MotionUnits::ACCELERATION, found->metres};
        }
    }
    return std::nullopt;
}

// A Stage's filter, its Decimation's input rate and its gain. `unusable` is set to the first
// reason why it cannot be evaluated; a fault for a number that cannot be read.
std::optional<ResponseFault> readStage(const xmlNode* element, ResponseStage& stage,
                                       std::string& unusable, std::string& firstUnits) {
    if (const std::optional<std::string> number = attribute(element, "number")) {
        const std::string_view text = trimmed(*number);
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            return ResponseFault{elementLine(element), "the Stage's number " + quoted(*number) +
                                                           " is not a whole number"};
        }
        stage.number = value;
    }
    const std::string name = "stage " + std::to_string(stage.number);
    auto refuse = [&unusable](std::string why) {
        if (unusable.empty()) {
            unusable = std::move(why);
        }
    };

    if (std::optional<ResponseFault> fault =
            readChildNumber(child(element, "Decimation"), "InputSampleRate", stage.inputRate)) {
        return fault;
    }
    bool hasGain = false;
    if (std::optional<ResponseFault> fault =
            readChildNumber(child(element, "StageGain"), "Value", stage.gain, &hasGain)) {
        return fault;
    }
    if (!hasGain) {
        refuse(name + " has no StageGain Value");
    } else if (stage.gain == 0) {
        refuse(name + "'s StageGain is 0"); // it would take every count away
    }

    const xmlNode* filter = nullptr;
    for (const xmlNode* node = element->children; node != nullptr && filter == nullptr;
         node = node->next) {
        for (const char* kind :
             {"PolesZeros", "Coefficients", "FIR", "ResponseList", "Polynomial"}) {
            if (isElement(node, kind)) {
                filter = node;
            }
        }
    }
    if (filter == nullptr) {
        stage.shape = StageShape::FLAT; // a gain alone
        return std::nullopt;
    }
    firstUnits = inputUnitsName(filter);
    const std::string_view kind = localName(filter);
    bool varies = false; // with frequency, so that a digital shape needs its input rate
    if (kind == "PolesZeros") {
        const std::string type = upperCase(elementText(child(filter, "PzTransferFunctionType")));
        if (type == "LAPLACE (RADIANS/SECOND)") {
            stage.shape = StageShape::LAPLACE_RADIANS;
        } else if (type == "LAPLACE (HERTZ)") {
            stage.shape = StageShape::LAPLACE_HERTZ;
        } else if (type == "DIGITAL (Z-TRANSFORM)") {
            stage.shape = StageShape::DIGITAL_ZEROS_POLES;
        } else {
            refuse(name + "'s PzTransferFunctionType " + quoted(type) + " is none of LAPLACE " +
                   "(RADIANS/SECOND), LAPLACE (HERTZ) and DIGITAL (Z-TRANSFORM)");
        }
        if (std::optional<ResponseFault> fault =
                readChildNumber(filter, "NormalizationFactor", stage.normalization)) {
            return fault;
        }
        if (stage.normalization == 0) {
            refuse(name + "'s NormalizationFactor is 0");
        }
        if (std::optional<ResponseFault> fault = readRoots(filter, "Zero", stage.zeros)) {
            return fault;
        }
        if (std::optional<ResponseFault> fault = readRoots(filter, "Pole", stage.poles)) {
            return fault;
        }
        varies = stage.shape == StageShape::DIGITAL_ZEROS_POLES &&
                 !(stage.zeros.empty() && stage.poles.empty());
    } else if (kind == "Coefficients") {
        const std::string type = upperCase(elementText(child(filter, "CfTransferFunctionType")));
        if (std::optional<ResponseFault> fault =
                readNumbers(filter, "Numerator", stage.numerator)) {
            return fault;
        }
        if (std::optional<ResponseFault> fault =
                readNumbers(filter, "Denominator", stage.denominator)) {
            return fault;
        }
        if (stage.numerator.empty() && stage.denominator.empty()) {
            stage.shape = StageShape::FLAT; // a gain alone, as an analog-to-digital converter's
        } else if (type == "DIGITAL") {
            stage.shape = StageShape::DIGITAL_TAPS;
            if (stage.numerator.empty()) {
                stage.numerator.push_back(1);
            }
            varies = stage.numerator.size() > 1 || stage.denominator.size() > 1;
        } else {
            // Analog polynomials in s are written in no one order of powers: read none rather
            // than guess.
            refuse(name + " holds Coefficients of type " + quoted(type) +
                   ", of which only DIGITAL ones are read");
        }
    } else if (kind == "FIR") {
        std::vector<double> half;
        if (std::optional<ResponseFault> fault =
                readNumbers(filter, "NumeratorCoefficient", half)) {
            return fault;
        }
        const std::string symmetry = upperCase(elementText(child(filter, "Symmetry")));
        stage.numerator = half;
        if (symmetry == "EVEN" || symmetry == "ODD") {
            // The first half of a symmetric filter is given; the second is its mirror, which
            // repeats the middle coefficient of an even count of taps and not that of an odd.
            auto mirrored = half.rbegin();
            if (symmetry == "ODD" && mirrored != half.rend()) {
                ++mirrored;
            }
            stage.numerator.insert(stage.numerator.end(), mirrored, half.rend());
        } else if (symmetry != "NONE" && !symmetry.empty()) {
            refuse(name + "'s FIR Symmetry " + quoted(symmetry) + " is none of NONE, EVEN and ODD");
        }
        stage.shape = stage.numerator.empty() ? StageShape::FLAT : StageShape::DIGITAL_TAPS;
        varies = stage.numerator.size() > 1;
    } else if (kind == "ResponseList") {
        refuse(name + " is a ResponseList (amplitudes and phases at listed frequencies), which "
                      "is not read");
    } else {
        refuse(name + " is a Polynomial: a non-linear sensor, whose response is no gain at a "
                      "frequency");
    }
    if (varies && !(stage.inputRate > 0)) {
        refuse(name + " is digital and its Decimation gives no InputSampleRate");
    }
    return std::nullopt;
}

// The response of one Channel element: its epoch's dates, sample rate, stages, units.
std::optional<ResponseFault> readChannel(const xmlNode* channel, ResponseEpoch& epoch) {
    const struct {
        const char* name;
        UtcMicros& time;
    } dates[] = {{"startDate", epoch.start}, {"endDate", epoch.end}};
    for (const auto& date : dates) {
        if (const std::optional<std::string> text = attribute(channel, date.name)) {
            const std::optional<UtcMicros> time = parseUtcTime(trimmed(*text));
            if (!time) {
                return ResponseFault{epoch.line, std::string("the Channel's ") + date.name + " " +
                                                     quoted(*text) + " is not a UTC time"};
            }
            date.time = *time;
        }
    }
    if (std::optional<ResponseFault> fault =
            readChildNumber(channel, "SampleRate", epoch.sampleRate)) {
        return fault;
    }
    const xmlNode* response = child(channel, "Response");
    if (response == nullptr) {
        epoch.unusable = "the Channel holds no Response";
        return std::nullopt;
    }
    const xmlNode* sensitivity = child(response, "InstrumentSensitivity");
    bool hasSensitivity = false;
    if (std::optional<ResponseFault> fault =
            readChildNumber(sensitivity, "Value", epoch.sensitivity, &hasSensitivity)) {
        return fault;
    }
    if (std::optional<ResponseFault> fault =
            readChildNumber(sensitivity, "Frequency", epoch.sensitivityFrequency)) {
        return fault;
    }

    std::string stageUnusable;
    std::string firstUnits;
    for (const xmlNode* element = child(response, "Stage"); element != nullptr;
         element = child(response, "Stage", element)) {
        ResponseStage stage;
        stage.number = static_cast<int>(epoch.stages.size()) + 1;
        std::string units;
        if (std::optional<ResponseFault> fault = readStage(element, stage, stageUnusable, units)) {
            return fault;
        }
        if (epoch.stages.empty()) {
            firstUnits = units;
        }
        epoch.stages.push_back(std::move(stage));
    }
    epoch.sensitivityOnly = epoch.stages.empty();
    epoch.unitsName = !firstUnits.empty() ? firstUnits : inputUnitsName(sensitivity);

    if (child(response, "InstrumentPolynomial") != nullptr && epoch.stages.empty()) {
        epoch.unusable = "the response is an InstrumentPolynomial: a non-linear sensor, whose "
                         "response is no gain at a frequency";
    } else if (epoch.stages.empty() && sensitivity == nullptr) {
        epoch.unusable = "the response holds no Stage and no InstrumentSensitivity";
    } else if (epoch.unitsName.empty()) {
        epoch.unusable = "the response names no InputUnits";
    } else if (const std::optional<Motion> motion = groundMotion(epoch.unitsName)) {
        epoch.units = motion->units;
        epoch.metresPerUnit = motion->metresPerUnit;
        if (!stageUnusable.empty()) {
            epoch.unusable = stageUnusable;
        } else if (epoch.stages.empty() && !hasSensitivity) {
            epoch.unusable = "the InstrumentSensitivity, the only response, has no Value";
        } else if (epoch.stages.empty() && epoch.sensitivity == 0) {
            epoch.unusable = "the InstrumentSensitivity, the only response, is 0";
        }
    } else {
        epoch.unusable = "units " + printableText(epoch.unitsName) + " are not ground motion";
    }
    return std::nullopt;
}

std::string channelId(const std::string& network, const std::string& station,
                      const xmlNode* channel) {
    const std::string location(trimmed(attribute(channel, "locationCode").value_or("")));
    const std::string code(trimmed(attribute(channel, "code").value_or("")));
    return network + "." + station + "." + location + "." + code;
}

// Walks the document, each Channel once.
std::optional<ResponseFault> readDocument(XmlStream& stream,
                                          std::vector<ChannelResponse>& channels) {
    xmlTextReaderPtr reader = stream.reader;
    std::unordered_map<std::string, std::size_t> channelIndex;
    std::string network;
    std::string station;
    bool rootSeen = false;
    int status = xmlTextReaderRead(reader);
    while (status == 1) {
        const int type = xmlTextReaderNodeType(reader);
        const int depth = xmlTextReaderDepth(reader);
        const long long line = xmlStreamLine(stream, type, depth);
        if (type != XML_READER_TYPE_ELEMENT) {
            status = xmlTextReaderRead(reader);
            continue;
        }
        const std::string_view name = xmlText(xmlTextReaderConstLocalName(reader));
        if (!rootSeen) {
            if (name != "FDSNStationXML") {
                return ResponseFault{line, "not StationXML: the document's element is " +
                                               printableText(name) + ", not FDSNStationXML"};
            }
            rootSeen = true;
        } else if (name == "Network") {
            network = trimmed(xmlStreamAttribute(reader, "code").value_or(""));
            station.clear();
        } else if (name == "Station") {
            station = trimmed(xmlStreamAttribute(reader, "code").value_or(""));
        } else if (name == "Channel") {
            const xmlNode* channel = xmlTextReaderExpand(reader);
            if (channel == nullptr) {
                return xmlFault(stream);
            }
            ResponseEpoch epoch;
            epoch.line = line;
            if (std::optional<ResponseFault> fault = readChannel(channel, epoch)) {
                return fault;
            }
            const std::string id = channelId(network, station, channel);
            const auto [entry, added] = channelIndex.emplace(id, channels.size());
            if (added) {
                channels.push_back({id, {}});
            }
            channels[entry->second].epochs.push_back(std::move(epoch));
            // Past the Channel's tree, which the reader then lets go.
            status = xmlTextReaderNext(reader);
            stream.textBefore = false;
            continue;
        }
        status = xmlTextReaderRead(reader);
    }
    if (status < 0) {
        return xmlFault(stream);
    }
    if (!rootSeen) {
        return ResponseFault{0, "not StationXML: the document holds no element"};
    }
    for (ChannelResponse& channel : channels) {
        std::stable_sort(
            channel.epochs.begin(), channel.epochs.end(),
            [](const ResponseEpoch& a, const ResponseEpoch& b) { return a.start < b.start; });
    }
    return std::nullopt;
}

} // namespace

std::optional<ResponseFault> readStationXml(const std::string& path,
                                            std::vector<ChannelResponse>& channels) {
    channels.clear();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return ResponseFault{0, std::string("cannot open it: ") + std::strerror(errno)};
    }
    struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        return ResponseFault{0, "cannot read it: it is a folder"};
    }
    XmlStream stream;
    if (!openXmlStream(stream, descriptor, path)) {
        return ResponseFault{0, "cannot read it as XML"};
    }
    std::optional<ResponseFault> fault = readDocument(stream, channels);
    closeXmlStream(stream);
    if (fault) {
        channels.clear();
    }
    return fault;
}

} // namespace nlnm
