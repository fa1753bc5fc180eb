#include "platform/hid/linux/HidrawConnection.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/Clock.h"
#include "platform/ReportDescriptorParser.h"

namespace krm {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The kernel's HID_MAX_BUFFER_SIZE: no hidraw report is longer.
constexpr size_t kMaxReportBytes = 16384;

constexpr short kGoneEvents = POLLERR | POLLHUP | POLLNVAL;

bool ReadDescriptor(int fd, std::vector<uint8_t>* descriptor) {
    int size = 0;
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        return false;
    }
    hidraw_report_descriptor raw{};
    raw.size = static_cast<uint32_t>(size);
    if (ioctl(fd, HIDIOCGRDESC, &raw) < 0) {
        return false;
    }
    descriptor->assign(raw.value, raw.value + size);
    return true;
}

bool IsTransient(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

std::optional<SteadyClock::time_point> DeadlineAfter(int timeoutMs) {
    if (timeoutMs < 0) {
        return std::nullopt;
    }
    const auto wait = Clock::RealDuration(static_cast<uint32_t>(timeoutMs));
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(wait);
}

// Rounded up, so that a poll that times out has really reached the deadline.
int PollTimeoutMs(const std::optional<SteadyClock::time_point>& deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
    if (left.count() <= 0) {
        return 0;
    }
    return left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}

}  // namespace

std::unique_ptr<HidrawConnection> HidrawConnection::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    std::vector<uint8_t> descriptor;
    ReportCaps caps;
    if (!ReadDescriptor(fd, &descriptor) || !ReportDescriptorParser::Parse(descriptor, &caps)) {
        close(fd);
        return nullptr;
    }
    return Adopt(fd, caps.numbered, path);
}

std::unique_ptr<HidrawConnection> HidrawConnection::Adopt(int fd, bool numbered, std::string path) {
    if (fd < 0) {
        return nullptr;
    }
    const int abortFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int flags = fcntl(fd, F_GETFL);
    if (abortFd < 0 || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        close(fd);
        if (abortFd >= 0) {
            close(abortFd);
        }
        return nullptr;
    }
    return std::unique_ptr<HidrawConnection>(
        new HidrawConnection(fd, abortFd, numbered, std::move(path)));
}

HidrawConnection::HidrawConnection(int fd, int abortFd, bool numbered, std::string path)
    : fd_(fd),
      abortFd_(abortFd),
      numbered_(numbered),
      path_(std::move(path)),
      readBuffer_(kMaxReportBytes + 1, 0) {}

HidrawConnection::~HidrawConnection() {
    close(fd_);
    close(abortFd_);
}

bool HidrawConnection::GetInfo(HidInterfaceInfo* info) {
    hidraw_devinfo raw{};
    std::vector<uint8_t> descriptor;
    if (ioctl(fd_, HIDIOCGRAWINFO, &raw) < 0 || !ReadDescriptor(fd_, &descriptor)) {
        return false;
    }
    info->path = path_;
    info->vendorId = static_cast<uint16_t>(raw.vendor);
    info->productId = static_cast<uint16_t>(raw.product);
    info->version = 0;  // hidraw does not pass the device's release number on
    info->descriptor = std::move(descriptor);
    return true;
}

// Without numbered reports hidraw delivers the report without its identifier byte; the 0 in
// front of the read position restores the layout that every caller sees.
int HidrawConnection::ReadReport(uint8_t* report, size_t capacity) {
    const size_t idBytes = numbered_ ? 0 : 1;
    while (WaitReadable()) {
        const ssize_t received =
            read(fd_, readBuffer_.data() + idBytes, readBuffer_.size() - idBytes);
        if (received > 0) {
            return CopyReport(idBytes + static_cast<size_t>(received), report, capacity);
        }
        if (received == 0 || !IsTransient(errno)) {
            return -1;  // ENODEV or EIO after an unplug, or the peer end closed
        }
    }
    return -1;
}

int HidrawConnection::CopyReport(size_t received, uint8_t* report, size_t capacity) const {
    const size_t stored = received < capacity ? received : capacity;
    if (stored > 0) {
        std::memcpy(report, readBuffer_.data(), stored);
    }
    return static_cast<int>(stored);
}

bool HidrawConnection::WaitReadable() const {
    std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {abortFd_, POLLIN, 0}}};
    while (!aborted_.load()) {
        const int ready = poll(fds.data(), fds.size(), -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || fds[1].revents != 0) {
            return false;
        }
        // Reports that arrived before the device went away are still delivered, as the kernel
        // does: the device's last answer (to a restart request, say) often comes right before.
        return (fds[0].revents & POLLIN) != 0;
    }
    return false;
}

// The flag fails every later read; the eventfd wakes a read already in poll(). An eventfd
// write of 1 only fails on counter overflow, and the counter is never read.
void HidrawConnection::AbortRead() {
    aborted_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(abortFd_, &one, sizeof(one));
}

// hidraw wants the identifier byte first, 0 without numbered reports: the caller's layout.
bool HidrawConnection::WriteReport(const uint8_t* report, size_t length, int timeoutMs) {
    if (report == nullptr || length == 0) {
        return false;
    }
    const Deadline deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        const ssize_t written = write(fd_, report, length);
        if (written >= 0) {
            return static_cast<size_t>(written) == length;
        }
        if (errno == EINTR) {
            continue;
        }
        if (!IsTransient(errno) || !WaitWritable(deadline)) {
            return false;
        }
    }
}

bool HidrawConnection::WaitWritable(const Deadline& deadline) const {
    pollfd device{fd_, POLLOUT, 0};
    for (;;) {
        const int ready = poll(&device, 1, PollTimeoutMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0 && (device.revents & kGoneEvents) == 0;
    }
}

}  // namespace krm
