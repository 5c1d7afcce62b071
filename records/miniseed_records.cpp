#include "records/miniseed_records.hpp"

#include <libmseed.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace nlnm {

namespace {

// libmseed says its faults on standard error unless told otherwise; the program says them
// itself, naming the file and the record, so the library's last words are kept for the message.
thread_local std::string libraryMessage;

void keepLibraryMessage(char* message) {
    libraryMessage = message != nullptr ? message : "";
    while (!libraryMessage.empty() &&
           (libraryMessage.back() == '\n' || libraryMessage.back() == ' ')) {
        libraryMessage.pop_back();
    }
}

void quietLibrary() {
    static std::once_flag once;
    std::call_once(once,
                   [] { ms_loginit(keepLibraryMessage, nullptr, keepLibraryMessage, nullptr); });
}

std::string channelName(const MSRecord& record) {
    return std::string(record.network) + "." + record.station + "." + record.location + "." +
           record.channel;
}

// The library's own words for a fault, or its code's meaning where it said none: "Error:
// IU_ANMO_00_BHZ_M: Impossible Steim2 dnib=00 for nibble=10" says the last part.
std::string libraryFault(int code) {
    if (code == MS_NOTSEED) {
        return "not miniSEED";
    }
    std::string said = libraryMessage;
    for (const std::string_view lead : {"Error: ", "Warning: "}) {
        if (said.compare(0, lead.size(), lead) == 0) {
            said.erase(0, lead.size());
        }
    }
    const std::size_t colon = said.find(": ");
    if (colon != std::string::npos && said.find(' ') > colon) {
        said.erase(0, colon + 2); // the record's source name
    }
    const char* meaning = ms_errorstr(code);
    return "cannot be read: " +
           (said.empty() ? std::string(meaning != nullptr ? meaning : "an unknown fault") : said);
}

// Whether the bytes after the last record are padding (zeros or blanks), as some writers leave;
// anything else is a record cut short.
bool isPadding(const std::string& path, std::int64_t from) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    char buffer[4096];
    bool padding = true;
    for (std::int64_t at = from; padding;) {
        const ssize_t read = pread(descriptor, buffer, sizeof buffer, at);
        if (read <= 0) {
            padding = read == 0;
            break;
        }
        padding = std::all_of(buffer, buffer + read, [](char c) { return c == 0 || c == ' '; });
        at += read;
    }
    close(descriptor);
    return padding;
}

// A file to be read by place: a regular file, so that a record can be read again where the
// index found it.
std::optional<std::string> notARegularFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::string("cannot open it: ") + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return std::string("is a folder, not a file of records");
    }
    if (!S_ISREG(status.st_mode)) {
        return std::string("is not a regular file: records are read by their place in the file, "
                           "so save them to a file first");
    }
    return std::nullopt;
}

// A file's bytes read ahead, so that each record is parsed from memory.
struct ReadAhead {
    int descriptor = -1;
    std::int64_t size = 0;
    std::vector<char> bytes;
    std::int64_t start = 0; // where bytes[0] lies in the file
};

// Most records are 512 or 4096 bytes: 64 KiB holds many, and a record of the longest kind too.
constexpr std::int64_t READ_AHEAD_BYTES = std::int64_t{1} << 16;

// The `length` bytes from `offset` (within the file), read where the buffer lacks them; null
// where they cannot be read.
char* bytesAt(ReadAhead& file, std::int64_t offset, std::int64_t length) {
    if (offset < file.start ||
        offset + length > file.start + static_cast<std::int64_t>(file.bytes.size())) {
        const std::int64_t want = std::min(file.size - offset, std::max(length, READ_AHEAD_BYTES));
        file.bytes.resize(static_cast<std::size_t>(want));
        file.start = offset;
        for (std::int64_t got = 0; got < want;) {
            const ssize_t read = pread(file.descriptor, file.bytes.data() + got,
                                       static_cast<std::size_t>(want - got), offset + got);
            if (read <= 0) {
                file.bytes.clear();
                return nullptr;
            }
            got += read;
        }
    }
    return file.bytes.data() + (offset - file.start);
}

// What parseRecordAt found.
enum class RecordRead { RECORD, CUT_SHORT, FAULT };

// The record at `offset`, of `left` bytes to the end of the file (at least MINRECLEN), parsed as
// libmseed's file reader parses it: its length from its blockette 1000 or the next header,
// read further while libmseed asks for more, and at the end of the file the bytes left where
// they are a record's length (a power of two), else a record cut short. `code` is libmseed's.
RecordRead parseRecordAt(ReadAhead& file, std::int64_t offset, std::int64_t left, MSRecord*& record,
                         int& code) {
    std::int64_t length = std::min(left, std::int64_t{MINRECLEN});
    for (int givenLength = 0;;) {
        char* bytes = bytesAt(file, offset, length);
        if (bytes == nullptr) {
            code = MS_GENERROR;
            return RecordRead::FAULT;
        }
        code = msr_parse(bytes, static_cast<int>(length), &record, givenLength, 0, 0);
        if (code == MS_NOERROR) {
            return RecordRead::RECORD;
        }
        if (code < 0) {
            return RecordRead::FAULT;
        }
        if (length + code > MAXRECLEN) {
            code = MS_OUTOFRANGE;
            return RecordRead::FAULT;
        }
        if (length < left) {
            length = std::min(left, length + code);
            continue;
        }
        const bool recordLength = length >= MINRECLEN && (length & (length - 1)) == 0;
        if (givenLength != 0 || !recordLength) {
            return RecordRead::CUT_SHORT;
        }
        givenLength = static_cast<int>(length);
    }
}

// The file's records one after another, each parsed by msr_parse from our own buffer rather than
// by libmseed's file reader (ms_readmsr_r): on bytes it cannot parse, that reader walks their
// blockettes once more to describe them, and in libmseed 2.19 the walk never ends where a
// blockette of an unknown type names itself as the next, so 128 such bytes would hang the run.
std::optional<RecordFault> indexFile(const std::string& path, std::size_t fileNumber,
                                     RecordIndex& index) {
    if (std::optional<std::string> why = notARegularFile(path)) {
        return RecordFault{path, 0, *why};
    }
    ReadAhead file;
    file.descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file.descriptor < 0 || fstat(file.descriptor, &status) != 0) {
        const std::string why = std::string("cannot open it: ") + std::strerror(errno);
        if (file.descriptor >= 0) {
            close(file.descriptor);
        }
        return RecordFault{path, 0, why};
    }
    file.size = static_cast<std::int64_t>(status.st_size);
    MSRecord* record = nullptr;
    long long number = 0;
    std::optional<RecordFault> fault;
    for (std::int64_t position = 0;;) {
        const std::int64_t left = file.size - position;
        // Fewer bytes than the shortest record: padding after the last, or a record cut short.
        if (left < MINRECLEN) {
            if (number == 0) {
                fault = RecordFault{path, 0, libraryFault(MS_NOTSEED)};
            } else if (!isPadding(path, position)) {
                fault = RecordFault{path, number + 1, "is cut short: the file ends within it"};
            }
            break;
        }
        ++number;
        libraryMessage.clear();
        int code = 0;
        const RecordRead read = parseRecordAt(file, position, left, record, code);
        if (read == RecordRead::CUT_SHORT) {
            fault = RecordFault{path, number, "is cut short: the file ends within it"};
            break;
        }
        if (read == RecordRead::FAULT) {
            fault = RecordFault{path, number == 1 ? 0 : number, libraryFault(code)};
            break;
        }
        const std::int64_t offset = position;
        position += record->reclen;
        const double rate = msr_samprate(record);
        if (record->samplecnt <= 0 || !(rate > 0) || !std::isfinite(rate)) {
            continue; // a record of no samples: a log, an event detection, a blank
        }
        index.channels[channelName(*record)].push_back({fileNumber, offset, record->reclen, number,
                                                        record->starttime, record->samplecnt,
                                                        rate});
    }
    msr_free(&record);
    close(file.descriptor);
    return fault;
}

// The bytes of one sample in an encoding of fixed width; 0 for the Steim encodings, whose
// decoders keep within the record's frames, and for encodings libmseed does not know.
int fixedSampleBytes(int encoding) {
    switch (encoding) {
    case DE_ASCII:
        return 1;
    case DE_INT16:
    case DE_GEOSCOPE163:
    case DE_GEOSCOPE164:
    case DE_CDSN:
    case DE_SRO:
    case DE_DWWSSN:
        return 2;
    case DE_GEOSCOPE24:
        return 3;
    case DE_INT32:
    case DE_FLOAT32:
        return 4;
    case DE_FLOAT64:
        return 8;
    default:
        return 0;
    }
}

// Why a record's header says more samples of a fixed width than its data holds, if it does.
std::optional<std::string> countBeyondData(const MSRecord& record) {
    const int width = fixedSampleBytes(record.encoding);
    const int dataOffset = record.fsdh->data_offset;
    if (width == 0 || dataOffset < 48 || dataOffset >= record.reclen) {
        return std::nullopt; // libmseed refuses a data offset out of the record itself
    }
    const std::int64_t room = (record.reclen - dataOffset) / width;
    if (record.samplecnt <= room) {
        return std::nullopt;
    }
    return "its header says " + std::to_string(record.samplecnt) + " samples of " +
           std::to_string(width) + " bytes, more than its " +
           std::to_string(record.reclen - dataOffset) + " bytes of data hold";
}

// Whether `next` starts where `segment` ends, within half a sample, at the same rate.
bool continues(const RecordSegment& segment, const RecordPlace& next) {
    if (std::fabs(1.0 - next.rate / segment.rate) >= 0.0001) {
        return false;
    }
    const RecordPlace& last = segment.records.back();
    const UtcMicros expected = sampleTime(last.start, last.rate, last.samples);
    const double halfSample = 0.5e6 / segment.rate;
    return std::fabs(static_cast<double>(next.start - expected)) <= halfSample;
}

// Records of the same start, count and rate: one record found twice.
bool isSameRecord(const RecordPlace& a, const RecordPlace& b) {
    return a.start == b.start && a.samples == b.samples && a.rate == b.rate;
}

} // namespace

std::optional<RecordFault> indexRecords(const std::vector<std::string>& paths, RecordIndex& index) {
    quietLibrary();
    index = RecordIndex{};
    index.paths = paths;
    for (std::size_t file = 0; file < paths.size(); ++file) {
        if (std::optional<RecordFault> fault = indexFile(paths[file], file, index)) {
            return fault;
        }
    }
    return std::nullopt;
}

UtcMicros sampleTime(UtcMicros start, double rate, std::int64_t index) {
    return start + std::llround(static_cast<double>(index) * 1e6 / rate);
}

std::vector<RecordSegment> joinRecords(std::vector<RecordPlace> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const RecordPlace& a, const RecordPlace& b) { return a.start < b.start; });
    std::vector<RecordSegment> segments;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const RecordPlace& record = records[r];
        // The same record twice (a day's file and a month's, given together) is the same data.
        if (r > 0 && isSameRecord(records[r - 1], record)) {
            continue;
        }
        if (segments.empty() || !continues(segments.back(), record)) {
            segments.push_back({record.start, record.rate, 0, {}});
        }
        segments.back().samples += record.samples;
        segments.back().records.push_back(record);
    }
    return segments;
}

std::optional<RecordFault> decodeRecords(const RecordIndex& index, const RecordPlace* first,
                                         std::size_t count, std::vector<double>& samples) {
    quietLibrary();
    std::vector<char> bytes;
    MSRecord* record = nullptr;
    int descriptor = -1;
    std::size_t openFile = 0;
    std::optional<RecordFault> fault;
    for (const RecordPlace* place = first; place != first + count && !fault; ++place) {
        const std::string& path = index.paths[place->file];
        if (descriptor < 0 || openFile != place->file) {
            if (descriptor >= 0) {
                close(descriptor);
            }
            descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            openFile = place->file;
            if (descriptor < 0) {
                fault =
                    RecordFault{path, 0, std::string("cannot open it: ") + std::strerror(errno)};
                break;
            }
        }
        bytes.resize(static_cast<std::size_t>(place->length));
        const ssize_t read = pread(descriptor, bytes.data(), bytes.size(), place->offset);
        if (read != static_cast<ssize_t>(bytes.size())) {
            fault = RecordFault{path, place->number,
                                read < 0 ? std::string("cannot read it: ") + std::strerror(errno)
                                         : std::string("ends within the record: the file changed "
                                                       "while it was read")};
            break;
        }
        libraryMessage.clear();
        // The header first: libmseed 2.19 decodes samples of a fixed width by the count that the
        // header says, reading past the record where the count is more than its data can hold.
        int code = msr_unpack(bytes.data(), place->length, &record, 0, 0);
        if (code == MS_NOERROR) {
            if (std::optional<std::string> why = countBeyondData(*record)) {
                fault = RecordFault{path, place->number, *why};
                break;
            }
            code = msr_unpack(bytes.data(), place->length, &record, 1, 0);
        }
        if (code != MS_NOERROR) {
            fault = RecordFault{path, place->number, libraryFault(code)};
            break;
        }
        if (record->numsamples != place->samples) {
            fault =
                RecordFault{path, place->number,
                            "holds " + std::to_string(record->numsamples) +
                                " samples where its header says " + std::to_string(place->samples)};
            break;
        }
        const std::size_t had = samples.size();
        samples.resize(had + static_cast<std::size_t>(record->numsamples));
        double* out = samples.data() + had;
        const std::size_t n = static_cast<std::size_t>(record->numsamples);
        switch (record->sampletype) {
        case 'i': {
            const auto* values = static_cast<const std::int32_t*>(record->datasamples);
            std::transform(values, values + n, out, [](std::int32_t v) { return double(v); });
            break;
        }
        case 'f': {
            const auto* values = static_cast<const float*>(record->datasamples);
            std::transform(values, values + n, out, [](float v) { return double(v); });
            break;
        }
        case 'd': {
            const auto* values = static_cast<const double*>(record->datasamples);
            std::copy(values, values + n, out);
            break;
        }
        default:
            fault = RecordFault{path, place->number, "holds text, not samples"};
            break;
        }
    }
    if (descriptor >= 0) {
        close(descriptor);
    }
    msr_free(&record);
    return fault;
}

} // namespace nlnm
