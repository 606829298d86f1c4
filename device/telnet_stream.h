#pragma once
// Telnet as a byte stream (RFC 854, 855): data with every 0xFF doubled, commands taken out of the
// data, options negotiated without loops (each side's state kept as RFC 1143 keeps it), and
// subnegotiations handed over whole.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint8_t telnetIac = 255;
inline constexpr uint8_t telnetDont = 254;
inline constexpr uint8_t telnetDo = 253;
inline constexpr uint8_t telnetWont = 252;
inline constexpr uint8_t telnetWill = 251;
inline constexpr uint8_t telnetSb = 250;
inline constexpr uint8_t telnetSe = 240;

inline constexpr uint8_t optionBinary = 0;           // RFC 856
inline constexpr uint8_t optionSuppressGoAhead = 3;  // RFC 858
inline constexpr uint8_t optionComPort = 44;         // RFC 2217

// Appends `byte` as data.
void appendTelnetData(std::vector<uint8_t>& wire, uint8_t byte);
// Appends IAC SB `option` `parameters` IAC SE.
void appendSubnegotiation(std::vector<uint8_t>& wire, uint8_t option, std::span<const uint8_t> parameters);

class TelnetStream {
public:
    // This end's options are offered with WILL, the other end's asked for with DO.
    enum class Side { local, remote };
    enum class OptionState { off, asked, on, refused };

    // The longest subnegotiation kept; a longer one is dropped whole.
    static constexpr size_t subnegotiationLimit = 64;

    struct Input {
        std::vector<uint8_t> data;                          // the bytes of the unit
        std::vector<uint8_t> answers;                       // to be sent back: the replies of the negotiation
        std::vector<std::vector<uint8_t>> subnegotiations;  // each its option, then its parameters
    };

    // Asks for `option` on `side`, and takes it when the other end offers it.
    void request(Side side, uint8_t option, std::vector<uint8_t>& wire);
    OptionState state(Side side, uint8_t option) const;
    // Takes the next bytes received; a command may be split anywhere between calls.
    void receive(std::span<const uint8_t> wire, Input& input);

private:
    enum class Q : uint8_t { no, yes, wantYes };
    struct Option {
        Q q = Q::no;
        bool wanted = false;
        bool asked = false;
    };
    enum class Parse { data, command, option, subnegotiation, subnegotiationCommand };

    void negotiate(uint8_t verb, uint8_t option, Input& input);
    void endSubnegotiation(Input& input);
    Option& optionOf(Side side, uint8_t option) { return (side == Side::local ? local_ : remote_)[option]; }

    std::array<Option, 256> local_{}, remote_{};
    Parse parse_ = Parse::data;
    uint8_t verb_ = 0;
    std::vector<uint8_t> sub_;
    bool subTooLong_ = false;
};
