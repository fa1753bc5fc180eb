/*
 * Lets a second copy of the program signal the running one over a local socket, and brings the
 * running copy's windows forward. Listen and Knock meet because both derive the socket name from
 * the marker through ServerName. The connection itself is the whole message: no data is sent, and
 * the listening side drops it and calls onKnock_.
 */
#include "framework/CInstanceKnock.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <QWindow>

#include "framework/CDialog.h"
#include "framework/qt/CDialogFace.h"
#include "platform/CNamedMutex.h"

namespace krm {
namespace {

// A first copy that is alive accepts at once; one that hangs must not hang the second copy too.
constexpr int kConnectMs = 1000;

void ShowInFront(QWidget* window) {
    // Clears only the minimized flag, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The last visible window the window system keeps above `owner`, such as the progress window.
QWidget* WindowOver(QWidget* owner) {
    QWidget* over = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QWindow* handle = window->windowHandle();
        if (window != owner && window->isVisible() && handle != nullptr &&
            handle->transientParent() == owner->windowHandle()) {
            over = window;
        }
    }
    return over;
}

}  // namespace

struct CInstanceKnock::Server {
    QLocalServer socket;
};

CInstanceKnock::CInstanceKnock(std::function<void()> onKnock) : onKnock_(std::move(onKnock)) {}

CInstanceKnock::~CInstanceKnock() = default;

std::string CInstanceKnock::ServerName(const std::string& markerName) {
    const std::string socketName = markerName + ".knock";
#ifdef _WIN32
    return socketName;
#else
    const std::string directory = CNamedMutex::RuntimeDirectory();
    // An empty name makes both Listen and Knock give up and return false.
    if (directory.empty()) {
        return std::string();
    }
    return directory + '/' + socketName;
#endif
}

bool CInstanceKnock::Listen(const std::string& markerName) {
    const QString name = QString::fromStdString(ServerName(markerName));
    if (name.isEmpty()) {
        return false;
    }
    // A socket file left behind by a crashed copy would make listen() fail. Removal does not ask
    // whether anyone still listens, so only the first copy may call this.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<Server>();
    QLocalServer* server = &server_->socket;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        server_.reset();
        return false;
    }
#ifndef _WIN32
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        // One signal may stand for several waiting connections, so the loop runs until none is
        // left.
        while (QLocalSocket* knock = server->nextPendingConnection()) {
            knock->abort();
            knock->deleteLater();
            onKnock_();
        }
    });
    return true;
}

bool CInstanceKnock::Knock(const std::string& markerName) {
    const QString name = QString::fromStdString(ServerName(markerName));
    if (name.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    // False when nobody listens or the wait runs out.
    const bool heard = socket.waitForConnected(kConnectMs);
    socket.abort();
    return heard;
}

void CInstanceKnock::BringToFront(CDialog* mainDialog) {
    QWidget* mainWindow = mainDialog != nullptr ? CDialogFace::Widget(*mainDialog) : nullptr;
    // Showing the main window first also gives it a window handle, which WindowOver compares
    // against; a null one would match windows that have no transient parent.
    if (mainWindow != nullptr) {
        ShowInFront(mainWindow);
    }
    // A modal window blocks the main one, so it is raised last and ends up on top.
    QWidget* target = QApplication::activeModalWidget();
    if (target == nullptr && mainWindow != nullptr) {
        target = WindowOver(mainWindow);
    }
    if (target != nullptr) {
        ShowInFront(target);
    }
}

}  // namespace krm
