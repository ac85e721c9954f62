#pragma once

namespace Platform
{
// Gives a program without a console of its own one, bound to standard output
// and input; standard error is left where it was.
void OpenConsole();
} // namespace Platform
