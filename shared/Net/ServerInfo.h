#pragma once

#include <cstdint>
#include <string>

class Packet;

// The "who is there?" exchange on the game port. A client looking for games
// sends a request carrying a random number (its nonce); a server answers
// with its match's title, the players present, its cap, its arena if it has
// one and its program's version, echoing the nonce. Both are ordinary
// 1056-byte packets: the answer is never larger than the request, so a
// forged source gains nothing from asking. docs/PROTOCOL.md has the layout.
struct ServerInfo
{
    static constexpr const char* kRequestText = "server info request";
    static constexpr const char* kAnswerText = "server info";
    // Bytes of UTF-8; a title is checked as a player's name is, so 32 code
    // points take at most 128 bytes.
    static constexpr std::size_t kLongestTitle = 128;
    static constexpr std::size_t kLongestVersion = 16;

    std::uint64_t nonce = 0;
    std::string title;
    std::uint32_t players = 0;
    std::uint32_t maxClients = 0;
    // 0 by 0: the match has no arena.
    std::uint32_t arenaWidth = 0;
    std::uint32_t arenaHeight = 0;
    std::string version;

    // A request, not stamped yet.
    static void MakeRequest(Packet& packet, std::uint64_t nonce);
    // True only for the request's exact text with a well-formed nonce
    // section in a record that holds together; the nonce is handed back.
    static bool ReadRequest(const Packet& packet, std::uint64_t& nonce);

    // The answer, not stamped yet. A title or version too long is cut at a
    // character's boundary.
    void MakeAnswer(Packet& packet) const;
    // True for the answer's exact text with both sections well-formed; the
    // title is handed back cleaned as a received name is (PlayerName).
    static bool ReadAnswer(const Packet& packet, ServerInfo& out);
};
