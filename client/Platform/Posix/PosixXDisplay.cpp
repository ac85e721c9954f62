/*
 * Shares one X connection among all callers.
 */
#include "Platform/Posix/PosixXDisplay.h"

namespace
{
class Connection
{
public:
    Connection() : display(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
        {
            XCloseDisplay(display);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* const display;
};
} // namespace

Display* Platform::PosixXDisplay()
{
    // A failed open is kept as well: later calls return null without trying again.
    static Connection connection;
    return connection.display;
}
