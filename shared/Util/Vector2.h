#pragma once

#include <SFML/System/Vector2.hpp>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

// Out of line, so that this header, included nearly everywhere, does not pull
// in the standard streams and their start-up object. Writes to std::cout, with
// no line end: the caller's next output completes the line.
void WarnVector2DivisionByZero();

// Two-component value type of every position, size, velocity and normal. The
// packet record embeds Vector2<float> as two floats, x first, nothing after.
template <typename T> struct Vector2
{
    T x;
    T y;

    constexpr Vector2() : x(0), y(0) {}
    constexpr Vector2(T x, T y) : x(x), y(y) {}

    Vector2 operator+(const Vector2& other) const { return Vector2(x + other.x, y + other.y); }
    Vector2 operator+(T scalar) const { return Vector2(x + scalar, y + scalar); }
    Vector2 operator-(const Vector2& other) const { return Vector2(x - other.x, y - other.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(T scalar) const { return Vector2(x * scalar, y * scalar); }
    Vector2 operator*(const Vector2& other) const { return Vector2(x * other.x, y * other.y); }

    // A zero divisor saturates instead of producing infinities, and says so.
    Vector2 operator/(T scalar) const
    {
        if (scalar == 0)
        {
            WarnVector2DivisionByZero();
            // Parenthesised so that a Windows max macro cannot expand here.
            return Vector2((std::numeric_limits<T>::max)(), (std::numeric_limits<T>::max)());
        }
        return Vector2(x / scalar, y / scalar);
    }

    Vector2& operator+=(const Vector2& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }

    // Vectors are only ever compared with a scalar, mostly 0 for "is zero".
    bool operator==(T scalar) const { return x == scalar && y == scalar; }
    bool operator!=(T scalar) const { return !(*this == scalar); }

    Vector2 operator=(sf::Vector2<T> v)
    {
        x = v.x;
        y = v.y;
        return *this;
    }

    sf::Vector2<T> ToSfVector() const { return sf::Vector2<T>(x, y); }

    double Length() const
    {
        const T squared = x * x + y * y;
        return static_cast<double>(static_cast<T>(std::sqrt(squared)));
    }

    Vector2 Normalized() const
    {
        const T length = static_cast<T>(Length());
        if (length == 0)
        {
            return Vector2();
        }
        return *this / length;
    }

    double SquaredLength() const { return static_cast<double>(x * x + y * y); }

    double SquaredDistance(const Vector2& other) const { return (other - *this).SquaredLength(); }

    std::string ToString() const
    {
        return "[" + std::to_string(x) + ", " + std::to_string(y) + "]";
    }
};

template <typename T> std::ostream& operator<<(std::ostream& stream, const Vector2<T>& v)
{
    return stream << v.ToString();
}

static_assert(sizeof(Vector2<float>) == 8, "Vector2<float> is two packed floats");
