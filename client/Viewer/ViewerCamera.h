#pragma once

#include "Objects/Camera.h"
#include "Viewer/CameraChoice.h"

#include <string>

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

    const CameraChoice& GetChoice() const { return choice; }
    std::string HudLine() const { return choice.HudLine(); }
    // What the viewer's keys do, naming the movement keys in use.
    static std::string KeysLine();

private:
    CameraChoice::Request ReadRequest();

    CameraChoice choice;
    bool wasPreviousDown = false;
    bool wasNextDown = false;
    bool wasFreeDown = false;
};
