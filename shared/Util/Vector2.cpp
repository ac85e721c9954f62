/*
 * Holds the message that Vector2's zero-divisor branch prints before returning its saturated
 * value.
 */
#include "Util/Vector2.h"

#include <iostream>

void WarnVector2DivisionByZero()
{
    std::cout << "Vector2<T>(/) WARNING: Division by zero! Result: ";
}
