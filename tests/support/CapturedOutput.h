#pragma once

#include <functional>
#include <string>

// What the callable writes to the process's standard output (or error)
// descriptor, whatever stream or thread it writes through.
std::string CaptureStdoutOf(const std::function<void()>& action);
std::string CaptureStderrOf(const std::function<void()>& action);
