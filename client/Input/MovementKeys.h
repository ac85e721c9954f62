#pragma once

#include "Util/Vector2.h"

class InputsManager;

// The direction the movement keys in use ask for (GameKeys: by letter, D
// right, Q left, S down, Z up). With both keys of an axis down, left and up
// win. Not normalised: a diagonal is (±1, ±1).
Vector2<float> ReadMovementKeys(const InputsManager& inputsManager);
