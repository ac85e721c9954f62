/*
 * Swaps std::cout's buffer for its own; nested recorders must end in reverse order.
 */
#include "StdoutRecorder.h"

#include <iostream>

// recorded is declared before previous, so its buffer already exists here.
StdoutRecorder::StdoutRecorder() : previous(std::cout.rdbuf(recorded.rdbuf())) {}

StdoutRecorder::~StdoutRecorder()
{
    std::cout.rdbuf(previous);
}
