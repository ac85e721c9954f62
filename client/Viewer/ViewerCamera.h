#pragma once

#include "Input/Key.h"
#include "Objects/Camera.h"
#include "Viewer/CameraChoice.h"

#include <string>
#include <vector>

namespace sf
{
class Event;
}

// The camera of a viewer with no avatar of its own (a spectator, a replay):
// it follows the match's players (the NamedAvatars the game manager holds) in
// turn, ] the next and [ the previous, or, after F, moves where the movement
// keys in use push it. Spawned in place of the player's Camera; the scene
// asks it for the HUD's line. Main thread only.
class ViewerCamera : public Camera
{
public:
    // The keys, as Windows virtual-key codes: [ and ] are the US layout's
    // places of those signs, as the system names them.
    static constexpr std::uint8_t kPreviousKey = 0xDB;
    static constexpr std::uint8_t kNextKey = 0xDD;

    ViewerCamera() = default;
    ~ViewerCamera() override = default;

    using Camera::Init;
    // Looking at start until there is someone to follow. False on a second
    // call.
    bool InitViewer(const Vector2<float>& start);
    // Keys are read only while the game window has the focus (or, in frames
    // driven without a window, always); a free camera stays inside the arena
    // once one is set.
    void Update(float deltaTime) override;
    // The game window's events, as the scene hands them on: with a window,
    // [, ] and F count from their key-press events, so that a tap between two
    // frames counts and a key held (the system repeating it) is one press.
    // The movement keys are held, and read from the key state.
    void HandleEvent(const sf::Event& event);

    const CameraChoice& GetChoice() const { return choice; }
    std::string HudLine() const { return choice.HudLine(); }
    // What the viewer's keys do, naming the movement keys in use.
    static std::string KeysLine();

private:
    enum Press
    {
        kPrevious,
        kNext,
        kFree,
        kPressCount,
    };

    // The presses since the last update, in order; without a window, read
    // from the key state's edges.
    void TakePresses();
    static Vorn::Key KeyOf(Press press);

    CameraChoice choice;
    std::vector<Press> presses;
    // Down as the key state (no window) or the events (a window) last told:
    // a press is a key going down.
    bool isDown[kPressCount] = {};
};
