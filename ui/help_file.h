#pragma once
// Reader of compiled help files: a header, topic objects and an index of
// help contexts. Files from 16-bit compilers (2-byte integer fields) and from
// newer ones (4-byte fields) are both read. Nothing a damaged file holds can
// make it fail: what cannot be read is a missing topic.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "ui/help_topic.h"

class THelpFile {
public:
    // A help file is a few kilobytes; anything bigger is taken for one that did not open.
    static constexpr size_t maxFileSize = size_t(16) << 20;

    // Reads the file at `path` without waiting on it, and only when it is a regular file of at most
    // maxFileSize bytes: anything else, and any error while reading, is a file that did not open.
    static std::unique_ptr<THelpFile> fromFile(const std::string& path);
    // Reads the whole stream, at most maxFileSize bytes; the stream is released with the reader.
    // Whatever the stream throws is a file that did not open.
    explicit THelpFile(std::unique_ptr<std::istream> stream);

    // False when the stream could not be read (the file did not open).
    bool opened() const { return readable; }
    // True when the header and the index were read.
    bool valid() const { return indexRead; }
    // Number of context slots in the index.
    int indexSize() const { return int(contexts.size()); }

    // The topic filed under `context`, or null when it is missing or unreadable.
    std::unique_ptr<THelpTopic> readTopic(int context) const;
    // The same, with the missing-topic text in place of null.
    std::unique_ptr<THelpTopic> getTopic(int context) const;

private:
    THelpFile() = default;
    // Reads the header and the index of the file's bytes.
    void readIndex();
    std::unique_ptr<THelpTopic> readTopicAt(size_t offset, int intWidth) const;

    std::string bytes;              // the whole file
    std::vector<int32_t> contexts;  // offset of each context's topic; 0 or less for none
    bool readable = false;
    bool indexRead = false;
};
