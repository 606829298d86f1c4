#include "ui/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <new>
#include <optional>
#include <string_view>

#include "text/help_format.h"

using namespace helpformat;

namespace {

// Bounds-checked little-endian reading of the file image.
class Cursor {
public:
    Cursor(std::string_view data, size_t at) : image(data), pos(at) {}

    size_t left() const { return pos <= image.size() ? image.size() - pos : 0; }

    std::optional<uint32_t> unsignedInt(int width) {
        if (left() < size_t(width)) return std::nullopt;
        uint32_t v = 0;
        for (int k = width - 1; k >= 0; --k) v = (v << 8) | (unsigned char)image[pos + size_t(k)];
        pos += size_t(width);
        return v;
    }

    // A signed field of 1, 2 or 4 bytes.
    std::optional<int32_t> signedInt(int width) {
        auto v = unsignedInt(width);
        if (!v) return std::nullopt;
        if (width == 2) return int16_t(*v);
        if (width == 1) return int8_t(*v);
        return int32_t(*v);
    }

    std::optional<std::string_view> bytes(size_t n) {
        if (left() < n) return std::nullopt;
        std::string_view s = image.substr(pos, n);
        pos += n;
        return s;
    }

    // The framing of a persistent object of class `name` up to its fields.
    bool objectStart(std::string_view name) {
        auto tag = unsignedInt(1), open = unsignedInt(1), len = unsignedInt(1);
        if (!tag || *tag != objectTag || !open || *open != objectOpen || !len || *len != name.size()) return false;
        auto read = bytes(name.size());
        return read && *read == name;
    }

private:
    std::string_view image;
    size_t pos;
};

// The whole of a regular file of at most `limit` bytes; nothing for anything else or on any error.
std::optional<std::string> readRegularFile(const std::string& path, size_t limit) {
    // Without waiting: a pipe of that name gives no writer's bytes, it is no help file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && uint64_t(st.st_size) <= limit) {
        try {
            std::string data;
            data.reserve(size_t(st.st_size));
            char chunk[65536];
            for (;;) {
                ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                // A file that grows past the bound while it is read is refused all the same.
                if (n < 0 || data.size() + size_t(n) > limit) break;
                if (n == 0) {
                    result = std::move(data);
                    break;
                }
                data.append(chunk, size_t(n));
            }
        } catch (const std::bad_alloc&) {
            result.reset();
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

std::unique_ptr<THelpFile> THelpFile::fromFile(const std::string& path) {
    std::unique_ptr<THelpFile> file(new THelpFile());
    if (std::optional<std::string> data = readRegularFile(path, maxFileSize)) {
        file->bytes = std::move(*data);
        file->readable = true;
        file->readIndex();
    }
    return file;
}

THelpFile::THelpFile(std::unique_ptr<std::istream> stream) {
    if (!stream || !*stream) return;
    try {
        char chunk[65536];
        while (*stream) {
            stream->read(chunk, sizeof chunk);
            bytes.append(chunk, size_t(stream->gcount()));
            if (bytes.size() > maxFileSize) break;
        }
        if (stream->bad() || bytes.size() > maxFileSize) {
            bytes.clear();
            return;
        }
    } catch (...) {
        bytes.clear();
        return;
    }
    readable = true;
    readIndex();
}

void THelpFile::readIndex() {
    if (bytes.size() < headerSize || std::string_view(bytes).substr(0, magic.size()) != magic) return;
    Cursor header(bytes, indexOffsetAt);
    const auto indexAt = header.signedInt(headerIntField);
    if (!indexAt || *indexAt < 0) return;
    Cursor index(bytes, static_cast<size_t>(*indexAt));
    if (!index.objectStart(indexClass)) return;
    const auto count = index.unsignedInt(indexCountField);
    if (!count || index.left() < *count * unsigned(indexSlotField)) return;
    contexts.reserve(*count);
    for (uint32_t k = 0; k < *count; ++k) contexts.push_back(*index.signedInt(indexSlotField));
    indexRead = true;
}

std::unique_ptr<THelpTopic> THelpFile::readTopic(int context) const {
    if (context < 0 || context >= indexSize() || contexts[size_t(context)] <= 0) return nullptr;
    size_t offset = size_t(contexts[size_t(context)]);
    // The paragraph count's high half is zero with 4-byte fields, while with 2-byte fields those bytes
    // are the first paragraph's non-zero length.
    Cursor probe(bytes, offset + framingSize(topicClass) + 2);
    auto high = probe.unsignedInt(2);
    const int first = high && *high == 0 ? wideIntField : narrowIntField;
    if (auto topic = readTopicAt(offset, first)) return topic;
    return readTopicAt(offset, first == wideIntField ? narrowIntField : wideIntField);
}

std::unique_ptr<THelpTopic> THelpFile::getTopic(int context) const {
    if (auto topic = readTopic(context)) return topic;
    return THelpTopic::missing();
}

std::unique_ptr<THelpTopic> THelpFile::readTopicAt(size_t offset, int intWidth) const {
    Cursor in(bytes, offset);
    if (!in.objectStart(topicClass)) return nullptr;

    // Each paragraph takes at least its two fields, each reference its three; a count beyond that
    // cannot be right and must not size an allocation.
    auto count = in.signedInt(intWidth);
    if (!count || *count < 0 || size_t(*count) > in.left() / size_t(paragraphSizeField + intWidth)) return nullptr;
    std::vector<HelpParagraph> paragraphs;
    paragraphs.reserve(size_t(*count));
    for (int32_t k = 0; k < *count; ++k) {
        auto size = in.unsignedInt(paragraphSizeField);
        auto wrap = in.signedInt(intWidth);
        if (!size || !wrap) return nullptr;
        auto text = in.bytes(*size);
        if (!text) return nullptr;
        paragraphs.push_back({std::string(*text), *wrap != 0});
    }

    auto refCount = in.signedInt(intWidth);
    if (!refCount || *refCount < 0 || size_t(*refCount) > in.left() / size_t(2 * intWidth + refLengthField))
        return nullptr;
    std::vector<HelpCrossRef> refs;
    refs.reserve(size_t(*refCount));
    for (int32_t k = 0; k < *refCount; ++k) {
        auto target = in.signedInt(intWidth);
        auto at = in.signedInt(intWidth);
        auto length = in.unsignedInt(refLengthField);
        if (!target || !at || !length) return nullptr;
        refs.push_back({*target, *at, int(*length)});
    }

    auto close = in.unsignedInt(1);
    if (!close || *close != objectClose) return nullptr;
    return std::make_unique<THelpTopic>(std::move(paragraphs), std::move(refs));
}
