/*
 * Carries a bare connection over a local socket from a second copy of the program to the first.
 * Both sides derive the socket's name from the marker through ServerName, so Listen and Knock must
 * be given the same marker name. Each connection accepted runs onKnock_, and BringToFront raises
 * the windows.
 */
#include "framework/CInstanceKnock.h"

#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <QWindow>

#include "platform/CNamedMutex.h"

namespace krm {
namespace {

// A first copy that is alive accepts at once; one that hangs must not hang the second copy too.
constexpr int kConnectMs = 1000;

void ShowInFront(QWidget* window) {
    // Clears only the minimised bit, so a maximised window stays maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The last visible window the window system keeps above `owner`, such as the progress window.
QWidget* WindowOver(QWidget* owner) {
    QWidget* over = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Null until Qt has created the native window, hence the check below.
        const QWindow* handle = window->windowHandle();
        if (window != owner && window->isVisible() && handle != nullptr &&
            handle->transientParent() == owner->windowHandle()) {
            over = window;
        }
    }
    return over;
}

}  // namespace

CInstanceKnock::CInstanceKnock(std::function<void()> onKnock) : onKnock_(std::move(onKnock)) {}

CInstanceKnock::~CInstanceKnock() = default;

QString CInstanceKnock::ServerName(const QString& markerName) {
    const QString socketName = markerName + QStringLiteral(".knock");
#ifdef _WIN32
    return socketName;
#else
    const std::string directory = CNamedMutex::RuntimeDirectory();
    if (directory.empty()) {
        return QString();
    }
    return QString::fromStdString(directory) + u'/' + socketName;
#endif
}

bool CInstanceKnock::Listen(const QString& markerName) {
    const QString name = ServerName(markerName);
    if (name.isEmpty()) {
        return false;
    }
    // On Unix a socket file left behind would make listen fail because the name is taken.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    // Has to be set before listen, which applies it while creating the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        server_.reset();
        return false;
    }
#ifndef _WIN32
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    // The server is the context object too, so the connection and its captured this go when the
    // server does.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        // One signal may find several connections waiting, so the queue is emptied.
        while (QLocalSocket* knock = server_->nextPendingConnection()) {
            knock->abort();
            knock->deleteLater();
            onKnock_();
        }
    });
    return true;
}

bool CInstanceKnock::Knock(const QString& markerName) {
    const QString name = ServerName(markerName);
    if (name.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    // Blocks the caller for at most kConnectMs; a timeout counts as not heard.
    const bool heard = socket.waitForConnected(kConnectMs);
    socket.abort();
    return heard;
}

void CInstanceKnock::BringToFront(QWidget* mainWindow) {
    if (mainWindow != nullptr) {
        // Comes before the search below: showing the window creates the handle that WindowOver
        // compares with.
        ShowInFront(mainWindow);
    }
    QWidget* target = QApplication::activeModalWidget();
    if (target == nullptr && mainWindow != nullptr) {
        target = WindowOver(mainWindow);
    }
    if (target != nullptr) {
        // Raised last, so it ends above the main window and takes the activation.
        ShowInFront(target);
    }
}

}  // namespace krm
