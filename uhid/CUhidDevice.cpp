/*
 * Presents a virtual HID device to the Linux kernel through a uhid node. OpenNode must succeed
 * before Create can register the device; from then on kernel events come in through ReadEvent,
 * while input reports and replies go out through Write. Writers share writeLock_, which also
 * guards created_. ReadEvent takes no lock, so a reader waiting in poll does not hold up writers,
 * and AbortRead wakes it through a separate eventfd.
 */
#include "uhid/CUhidDevice.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace krm {
namespace {

// Write sends the whole structure, so everything a caller leaves unset must be zero. The event is
// on the heap because it holds a data buffer of several kilobytes.
std::unique_ptr<uhid_event> BlankEvent(uint32_t type) {
    auto event = std::make_unique<uhid_event>();
    std::memset(event.get(), 0, sizeof(uhid_event));
    event->type = type;
    return event;
}

// Writes no terminator itself: the last byte is zero only because the field comes from BlankEvent.
// A 128-byte field takes at most 127 characters; longer text is cut.
void CopyText(const std::string& text, __u8* field, size_t capacity) {
    const size_t length = std::min(text.size(), capacity - 1);  // keeps a terminating zero
    std::memcpy(field, text.data(), length);
}

UhidEvent::Type TypeOf(uint32_t type) {
    switch (type) {
        case UHID_START:
            return UhidEvent::Type::Start;
        case UHID_STOP:
            return UhidEvent::Type::Stop;
        case UHID_OPEN:
            return UhidEvent::Type::Open;
        case UHID_CLOSE:
            return UhidEvent::Type::Close;
        case UHID_OUTPUT:
            return UhidEvent::Type::Output;
        case UHID_GET_REPORT:
            return UhidEvent::Type::GetReport;
        case UHID_SET_REPORT:
            return UhidEvent::Type::SetReport;
        default:
            return UhidEvent::Type::Other;
    }
}

// Resets the target first, so a reused event keeps no data or request id from the previous one.
// Sizes are capped at the kernel structure's buffer, since the 16-bit size field can state more
// than it holds.
void Translate(const uhid_event& raw, UhidEvent* event) {
    *event = UhidEvent{};
    event->type = TypeOf(raw.type);
    if (raw.type == UHID_OUTPUT) {
        const size_t size = std::min<size_t>(raw.u.output.size, UHID_DATA_MAX);
        event->data.assign(raw.u.output.data, raw.u.output.data + size);
        event->reportType = raw.u.output.rtype;
    } else if (raw.type == UHID_GET_REPORT) {
        event->requestId = raw.u.get_report.id;
        event->reportNumber = raw.u.get_report.rnum;
        event->reportType = raw.u.get_report.rtype;
    } else if (raw.type == UHID_SET_REPORT) {
        const size_t size = std::min<size_t>(raw.u.set_report.size, UHID_DATA_MAX);
        event->requestId = raw.u.set_report.id;
        event->reportNumber = raw.u.set_report.rnum;
        event->reportType = raw.u.set_report.rtype;
        event->data.assign(raw.u.set_report.data, raw.u.set_report.data + size);
    }
}

}  // namespace

CUhidDevice::CUhidDevice() = default;

CUhidDevice::~CUhidDevice() {
    // Has to come before the close, as the destroy request is written through fd_.
    Destroy();
    if (fd_ >= 0) {
        close(fd_);
    }
    if (abortFd_ >= 0) {
        close(abortFd_);
    }
}

// Returns 0 on success and an errno value otherwise, EALREADY if the node is already open.
int CUhidDevice::OpenNode(const std::string& path) {
    if (fd_ >= 0) {
        return EALREADY;
    }
    abortFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (abortFd_ < 0) {
        return errno;
    }
    // Non-blocking, so a read that finds nothing returns EAGAIN and ReadEvent goes back to poll,
    // where an abort can still reach it.
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    return fd_ < 0 ? errno : 0;
}

bool CUhidDevice::Create(const Identity& identity, std::span<const uint8_t> descriptor) {
    if (descriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
        return false;
    }
    auto event = BlankEvent(UHID_CREATE2);
    uhid_create2_req& request = event->u.create2;
    CopyText(identity.name, request.name, sizeof(request.name));
    CopyText("krm2468/uhid", request.phys, sizeof(request.phys));
    request.rd_size = static_cast<__u16>(descriptor.size());
    request.bus = BUS_USB;  // so that programs looking for a USB device see one
    request.vendor = identity.vendorId;
    request.product = identity.productId;
    request.version = identity.version;
    std::copy(descriptor.begin(), descriptor.end(), request.rd_data);

    // Held over both the check and the write, so of two simultaneous calls only one can register a
    // device. A failed write leaves created_ false, and Create may be tried again.
    std::lock_guard lock(writeLock_);
    if (created_ || !Write(event.get())) {
        return false;
    }
    created_ = true;
    return true;
}

bool CUhidDevice::Destroy() {
    std::lock_guard lock(writeLock_);
    if (!created_) {
        return true;
    }
    // Cleared before the write, so even if that fails, input is refused and a later call writes
    // nothing.
    created_ = false;
    auto event = BlankEvent(UHID_DESTROY);
    return Write(event.get());
}

bool CUhidDevice::IsCreated() const {
    std::lock_guard lock(writeLock_);
    return created_;
}

bool CUhidDevice::SendInput(std::span<const uint8_t> report) {
    if (report.size() > UHID_DATA_MAX) {
        return false;
    }
    auto event = BlankEvent(UHID_INPUT2);
    event->u.input2.size = static_cast<__u16>(report.size());
    std::copy(report.begin(), report.end(), event->u.input2.data);
    std::lock_guard lock(writeLock_);
    return created_ && Write(event.get());
}

// The reply carries only the error code and no report data; the id pairs it with the request that
// ReadEvent delivered.
bool CUhidDevice::ReplyGetReport(uint32_t requestId, uint16_t error) {
    auto event = BlankEvent(UHID_GET_REPORT_REPLY);
    event->u.get_report_reply.id = requestId;
    event->u.get_report_reply.err = error;
    std::lock_guard lock(writeLock_);
    return Write(event.get());
}

bool CUhidDevice::ReplySetReport(uint32_t requestId, uint16_t error) {
    auto event = BlankEvent(UHID_SET_REPORT_REPLY);
    event->u.set_report_reply.id = requestId;
    event->u.set_report_reply.err = error;
    std::lock_guard lock(writeLock_);
    return Write(event.get());
}

// Blocks until an event arrives. Returns false, leaving the caller's event untouched, when the
// node is not open, on an abort or on an error.
bool CUhidDevice::ReadEvent(UhidEvent* event) {
    if (fd_ < 0) {
        return false;
    }
    auto raw = BlankEvent(0);
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {abortFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // An abort wins over an event that is also waiting. The eventfd is never read back, so
        // once aborted, every later call returns false at once.
        if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
        const ssize_t got = read(fd_, raw.get(), sizeof(uhid_event));
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // A shorter event is accepted as long as its type is complete; the rest of the buffer is
        // still zero.
        if (got < static_cast<ssize_t>(sizeof(raw->type))) {
            return false;
        }
        Translate(*raw, event);
        return true;
    }
}

// Only write(): this runs inside signal handlers too.
void CUhidDevice::AbortRead() {
    if (abortFd_ >= 0) {
        // An eventfd takes exactly eight bytes. If its counter were full the write would fail
        // without blocking, and the descriptor would be readable anyway.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(abortFd_, &one, sizeof(one));
    }
}

// Callers hold writeLock_. Each event goes out in a single write, retried only when a signal
// interrupts it; a partial write counts as failure.
bool CUhidDevice::Write(const void* event) {
    if (fd_ < 0) {
        return false;
    }
    for (;;) {
        const ssize_t written = write(fd_, event, sizeof(uhid_event));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        return written == static_cast<ssize_t>(sizeof(uhid_event));
    }
}

}  // namespace krm
