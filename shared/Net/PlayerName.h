#pragma once

#include <cstddef>
#include <string>

// A player's name as it travels in a greeting's text. The text "hello",
// which every client without a name sends, stands for no name.
class PlayerName
{
public:
    static constexpr std::size_t kLongest = 32; // code points
    static constexpr const char* kNoName = "hello";

    // A name given on the command line or typed: well-formed UTF-8, 1 to
    // kLongest code points, no control character. Otherwise false, with the
    // reason in problem.
    static bool IsAcceptable(const std::string& name, std::string& problem);
    // What a received greeting's text may show on screen: control characters
    // dropped, bytes that are not UTF-8 replaced by U+FFFD, cut to kLongest
    // code points; empty when the text means no name.
    static std::string FromGreeting(const std::string& text);
    // The greeting's text for a name; empty stands for no name.
    static std::string ToGreeting(const std::string& name);
};
