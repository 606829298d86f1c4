#pragma once
// The compiled help-file format, the one definition that the help compiler writes and the help
// file reader reads: a header, topic objects and an index of help contexts, all little-endian and
// packed. The integer fields of a topic are 2 bytes wide in the files of 16-bit compilers and 4 in
// newer ones; every other field keeps its width in both. It sits below the views, as the codecs do,
// since the compiler, which has none, writes what the help window reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HelpParagraph {
    std::string text;  // raw bytes as stored in the help file
    bool wrap;         // true: word-wrapped to the width; false: lines shown as stored
};

struct HelpCrossRef {
    int target;  // help context to open; negative when the compiler found no topic
    int offset;  // 1-based byte position in the concatenated paragraph texts
    int length;  // highlighted bytes
};

namespace helpformat {

// The header: the signature, the file's length less 8 (which readers ignore) and where the index
// object starts.
inline constexpr std::string_view magic = "FBHF";
inline constexpr size_t lengthAt = 4, indexOffsetAt = 8, headerSize = 12;
inline constexpr int headerIntField = 4;

// A persistent object is framed by a tag byte, '[', the length of its class name and the name
// before its fields, and by ']' after them.
inline constexpr unsigned char objectTag = 0x02, objectOpen = '[', objectClose = ']';
inline constexpr std::string_view topicClass = "THelpTopic", indexClass = "THelpIndex";
constexpr size_t framingSize(std::string_view className) { return 3 + className.size(); }

// A topic's paragraph count, wrap flags, reference count, targets and offsets are "int" fields:
// 2 bytes from 16-bit compilers, 4 from newer ones, which is the width written here.
inline constexpr int narrowIntField = 2, wideIntField = 4;
inline constexpr int paragraphSizeField = 2, refLengthField = 1;
inline constexpr int indexCountField = 2, indexSlotField = 4;
inline constexpr size_t maxParagraphSize = 0xFFFF, maxRefLength = 0xFF;

// The index has a slot for every context below the next multiple of this step above the highest.
inline constexpr int slotStep = 10;
// Keeps the slot array within one 64 KB segment, as 16-bit readers need.
inline constexpr int highestContext = 16379;
// A slot of a context without a topic, and the target of a reference whose topic was not found.
inline constexpr int32_t noTopic = -1;

struct Topic {
    std::vector<HelpParagraph> paragraphs;
    std::vector<HelpCrossRef> refs;
};

// Help context `context` shows topic number `topic`; a topic no context names is still written.
struct Filing {
    int context;
    size_t topic;
};

// The whole file with 4-byte int fields, laid out as the framework's compiler lays it out: the
// header, the topics back to back in their order, then the index. Contexts are 0 to highestContext,
// paragraphs at most maxParagraphSize bytes, reference lengths at most maxRefLength.
std::string encode(const std::vector<Topic>& topics, const std::vector<Filing>& filings);

}  // namespace helpformat
