#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "device/CDeviceChannel.h"
#include "device/CommandBlock.h"
#include "platform/CriticalSection.h"

namespace krm {

// The command interface: opens a link to the device in the mode the watcher reported, runs
// numbered commands against it through one shared CommandBlock, and closes it.
//
// Lock order is always this object's lock, then the channel's; nothing takes them the other way
// round, so commands never overlap and a link is never closed while a command runs.
class CDeviceCommApp {
  public:
    // Receives device notifications (kind, value) and the link-lost notice (255, 0), on the
    // receive thread. The window layer installs one that posts to its main window; it must not
    // block, as no report is read while it runs and CloseLink waits for the receive thread.
    using NotificationSink = std::function<void(int kind, int value)>;

    CDeviceCommApp();
    virtual ~CDeviceCommApp();

    CDeviceCommApp(const CDeviceCommApp&) = delete;
    CDeviceCommApp& operator=(const CDeviceCommApp&) = delete;

    // Opens a link in mode 1 (normal: product 0x4021, else 0x4026) or 2 (update: 0x4022). False
    // for any other mode, when a link is already open (it stays untouched), or when no device
    // could be opened.
    bool OpenLink(int mode);

    // Closes the link if one is open, after a running command has finished. Always 0.
    int CloseLink();

    // Runs command `code` on Block(): its status, -4 without a link, -5 for an unknown code.
    int Dispatch(int code);

    bool IsOpen() const { return isOpen.load() == 1; }
    // The mode the open link was opened in (1 or 2), 0 without a link: a link left over from
    // before a restart is never taken for one opened since.
    int OpenMode() const { return openMode.load(); }

    // True while the open link is one whose device went away (its receive thread sent the
    // link-lost notice); a link opened since then clears it.
    bool LinkLost() const { return isOpen.load() == 1 && lost.load() == 1; }

    // The block of parameters and results. A thread that shares it with another must fill,
    // dispatch and read inside WithBlock.
    CommandBlock& Block() { return block; }

    // Runs `step(Block())` as one exclusive step: the interface's lock is held across the
    // caller's fill, Dispatch and read, so no other thread's command can come in between.
    // Returns what `step` returns.
    template <class Step>
    decltype(auto) WithBlock(Step&& step) {
        std::lock_guard<CriticalSection> guard(lock);
        return std::forward<Step>(step)(block);
    }

    // `status` and `statusDetail` of the last answer, copied after every Dispatch with a link.
    int LastStatus() const { return lastStatus.load(); }
    int LastStatusDetail() const { return lastStatusDetail.load(); }

    // Installs the notification sink (an empty one drops notifications). Once it returns, the
    // previous sink is not running and will not be called again, so its owner may go away. The
    // sink must not install another sink.
    void SetNotificationSink(NotificationSink sink);

    // Set to 1 by the owner after OpenLink succeeded, cleared by it before CloseLink; the update
    // thread waits for it. This object only clears it when destroyed.
    std::atomic<int> linkReady{0};

  private:
    bool OpenDevice(CDeviceChannel& fresh, uint16_t productId);
    void CloseChannel();
    void Notify(int kind, int value);

    CriticalSection lock;
    std::atomic<int> isOpen{0};
    std::atomic<int> openMode{0};
    std::atomic<int> lost{0};
    std::unique_ptr<CDeviceChannel> channel;
    CommandBlock block;
    std::atomic<int> lastStatus{0};
    std::atomic<int> lastStatusDetail{0};

    std::mutex sinkMutex;
    NotificationSink sink;
};

}  // namespace krm
