#pragma once
// How the core tells the user of an outcome without knowing of views: a message kind and a text.
// The program shows a message box; tests and the command line record or print.
#include <cstdint>
#include <string_view>

// Message kinds, each shown with one "O~K~" button: the options word of the message box.
enum MessageKind : uint16_t { messageWarning = 0x400, messageError = 0x401, messageConfirmation = 0x403 };

// Characters on a line of a message box's text; a longer line is wrapped at a blank.
inline constexpr int messageLineWidth = 35;

class Reporter {
public:
    virtual ~Reporter() = default;
    // `text` is UTF-8; a line that begins with 0x03 is centred, 0x0A breaks a line.
    virtual void report(MessageKind kind, std::string_view text) = 0;
};
