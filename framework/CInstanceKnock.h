#pragma once

#include <functional>
#include <memory>
#include <string>

namespace krm {

class CDialog;

// Lets a second copy of the program bring the first one to the front. The copy that holds the
// single-instance marker listens on a socket beside it, private to the user; a copy that finds the
// marker taken connects to that socket and leaves. A connection is the whole message: nothing is
// read from it.
class CInstanceKnock {
  public:
    explicit CInstanceKnock(std::function<void()> onKnock);
    ~CInstanceKnock();
    CInstanceKnock(const CInstanceKnock&) = delete;
    CInstanceKnock& operator=(const CInstanceKnock&) = delete;

    // Listens for the copies that find `markerName` taken; false when the socket cannot be made.
    // Only the marker's holder may call it: it replaces a socket left by a copy that died.
    bool Listen(const std::string& markerName);
    // Knocks at the door of the copy that holds `markerName`; false when nobody listens.
    static bool Knock(const std::string& markerName);
    // Brings `mainWindow` (may be null) to the front, shown and not minimised, and activates the
    // window the user works in there: a modal window, a window standing over it, or itself.
    static void BringToFront(CDialog* mainWindow);
    // Where the copy holding `markerName` listens; empty without a private runtime directory.
    static std::string ServerName(const std::string& markerName);

  private:
    // The face's listening socket.
    struct Server;

    std::function<void()> onKnock_;
    std::unique_ptr<Server> server_;
};

}  // namespace krm
