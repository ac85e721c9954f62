/*
 * Takes many datagrams with one recvmmsg call and gives access to each by its index. The
 * constructor sizes parallel arrays once, Receive points each message header at its own slots in
 * them, and the accessors read what the kernel left there. An index is meaningful below the count
 * the last Receive returned, and the next Receive overwrites the contents.
 */
#include "DatagramBatch.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

// The senders' addresses are received straight into SocketAddress records:
// they are the system's 16-byte IPv4 records byte for byte.
struct DatagramBatch::Storage
{
    std::vector<unsigned char> buffers;
    std::vector<iovec> vectors;
    std::vector<Platform::SocketAddress> senders;
    std::vector<mmsghdr> headers;
    // Room for one time stamp's control message per datagram.
    std::vector<unsigned char> controls;
};

namespace
{
// CMSG_SPACE counts the control header and its padding as well as the timespec.
constexpr std::size_t kControlSize = CMSG_SPACE(sizeof(timespec));
} // namespace

DatagramBatch::DatagramBatch(int capacity, bool arrivalStamps)
    : capacity(capacity), arrivalStamps(arrivalStamps), storage(std::make_unique<Storage>())
{
    const auto count = static_cast<std::size_t>(capacity);
    storage->buffers.resize(count * kBufferSize);
    storage->vectors.resize(count);
    storage->senders.resize(count);
    storage->headers.resize(count);
    if (arrivalStamps)
    {
        storage->controls.resize(count * kControlSize);
    }
}

DatagramBatch::~DatagramBatch() = default;

int DatagramBatch::Receive(int descriptor, bool waitForOne)
{
    for (std::size_t index = 0; index < storage->headers.size(); ++index)
    {
        storage->vectors[index].iov_base = &storage->buffers[index * kBufferSize];
        storage->vectors[index].iov_len = kBufferSize;
        msghdr& header = storage->headers[index].msg_hdr;
        // Rebuilt before every call because the kernel overwrites the name and control lengths
        // with what it actually wrote.
        header = msghdr{};
        header.msg_name = &storage->senders[index];
        header.msg_namelen = sizeof(Platform::SocketAddress);
        header.msg_iov = &storage->vectors[index];
        header.msg_iovlen = 1;
        if (arrivalStamps)
        {
            header.msg_control = &storage->controls[index * kControlSize];
            header.msg_controllen = kControlSize;
        }
        storage->headers[index].msg_len = 0;
    }
    // MSG_WAITFORONE blocks for the first datagram only, so a partly filled batch returns as soon
    // as the queue is empty.
    const int received =
        recvmmsg(descriptor, storage->headers.data(), static_cast<unsigned int>(capacity),
                 waitForOne ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
    if (received < 0)
    {
        // An interrupted wait counts as nothing received, so even with waitForOne the caller can
        // see 0.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }
    return received;
}

unsigned char* DatagramBatch::Data(int index)
{
    return &storage->buffers[static_cast<std::size_t>(index) * kBufferSize];
}

int DatagramBatch::Length(int index) const
{
    // At most kBufferSize: the kernel cuts a longer datagram to fit its buffer.
    return static_cast<int>(storage->headers[static_cast<std::size_t>(index)].msg_len);
}

const Platform::SocketAddress& DatagramBatch::Sender(int index) const
{
    return storage->senders[static_cast<std::size_t>(index)];
}

std::uint64_t DatagramBatch::ArrivalNanoseconds(int index) const
{
    if (!arrivalStamps)
    {
        return 0;
    }
    // recvmmsg leaves the header's control fields as the kernel filled them.
    msghdr header = storage->headers[static_cast<std::size_t>(index)].msg_hdr;
    // Without a stamp the kernel leaves a control length of 0, the first header is null and the
    // result is 0.
    for (cmsghdr* message = CMSG_FIRSTHDR(&header); message != nullptr;
         message = CMSG_NXTHDR(&header, message))
    {
        if (message->cmsg_level == SOL_SOCKET && message->cmsg_type == SCM_TIMESTAMPNS)
        {
            timespec stamp{};
            // Copied out because the control data need not be aligned for a timespec. A stamp of 2
            // s and 5 ns becomes 2000000005.
            std::memcpy(&stamp, CMSG_DATA(message), sizeof(stamp));
            return static_cast<std::uint64_t>(stamp.tv_sec) * 1000000000u +
                   static_cast<std::uint64_t>(stamp.tv_nsec);
        }
    }
    return 0;
}
