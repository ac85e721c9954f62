#include "CapturedOutput.h"

#include <gtest/gtest.h>

#include <iostream>

std::string CaptureStdoutOf(const std::function<void()>& action)
{
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    action();
    std::cout.flush();
    return ::testing::internal::GetCapturedStdout();
}

std::string CaptureStderrOf(const std::function<void()>& action)
{
    std::cerr.flush();
    ::testing::internal::CaptureStderr();
    action();
    std::cerr.flush();
    return ::testing::internal::GetCapturedStderr();
}
