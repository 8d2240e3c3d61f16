// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/SingleInstance.h"

#include <QByteArray>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The first word of every message: a start of another version speaks another language.
constexpr quint32 kMagic = 0x4c4b5631;  // "LKV1"
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 15000;
constexpr quint32 kMaxMessage = 64u << 20;

QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string Text(const QByteArray& b) {
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

QByteArray Encode(const THandOver& r) {
    QList<QByteArray> args;
    for (const std::string& a : r.Arguments)
        args << Bytes(a);
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << args << Bytes(r.WorkingFolder) << Bytes(r.ActivationToken);
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame.setVersion(QDataStream::Qt_6_0);
    frame << static_cast<quint32>(body.size());
    return framed + body;
}

bool Decode(const QByteArray& body, THandOver& r) {
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QList<QByteArray> args;
    QByteArray folder, token;
    in >> magic >> args >> folder >> token;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return false;
    for (const QByteArray& a : args)
        r.Arguments.push_back(Text(a));
    r.WorkingFolder = Text(folder);
    r.ActivationToken = Text(token);
    return true;
}

// The peer runs as this process's user.
bool SameUser(qintptr fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Holds the folder's lock file, which puts racing starts in line.
class TLock {
public:
    explicit TLock(const std::string& path) {
        fFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fFd < 0)
            return;
        // A start that hangs while holding it must not hold the others for ever.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::flock(fFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > until) {
                ::close(fFd);
                fFd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~TLock() {
        if (fFd >= 0)
            ::close(fFd);
    }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    int fFd = -1;
};

}  // namespace

class TSingleInstanceData : public QObject {
public:
    std::string Name;
    TSingleInstance* Owner = nullptr;
    QLocalServer* Server = nullptr;

    void Accept() {
        while (QLocalSocket* peer = Server->nextPendingConnection()) {
            if (!SameUser(peer->socketDescriptor())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            auto* buffer = new QByteArray;
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(peer, &QLocalSocket::readyRead, this, [this, peer, buffer] { Read(peer, *buffer); });
        }
    }

    void Read(QLocalSocket* peer, QByteArray& buffer) {
        buffer += peer->readAll();
        if (buffer.size() < 4)
            return;
        QDataStream head(buffer);
        quint32 size = 0;
        head >> size;
        if (size > kMaxMessage) {
            peer->abort();
            return;
        }
        if (static_cast<quint32>(buffer.size()) < 4 + size)
            return;
        THandOver request;
        const bool ok = Decode(buffer.mid(4, size), request);
        buffer.clear();
        // The start waits for this answer and ends; the files are the window's now.
        peer->write(ok ? "1" : "0", 1);
        peer->flush();
        if (ok && Owner->OnHandOver)
            Owner->OnHandOver(request);
    }
};

TSingleInstance::TSingleInstance(const std::string& Name) : fData(new TSingleInstanceData) {
    fData->Name = Name;
    fData->Owner = this;
}

TSingleInstance::~TSingleInstance() {
    if (fData->Server)
        fData->Server->close();  // removes the socket file
    delete fData;
}

bool TSingleInstance::Listening() const {
    return fData->Server && fData->Server->isListening();
}

std::string TSingleInstance::Folder(std::string& Problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/lockvane";
    else
        folder = "/tmp/lockvane-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Problem = "cannot make " + folder + ": " + std::strerror(errno);
        return "";
    }
    // Opened without following a link, then checked through the descriptor: what is checked
    // is what is used.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Problem = folder + " is not a folder of its own";
        return "";
    }
    struct stat st {};
    const bool statOk = ::fstat(fd, &st) == 0;
    if (!statOk || st.st_uid != ::getuid()) {
        ::close(fd);
        Problem = folder + " belongs to another user";
        return "";
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        Problem = "cannot make " + folder + " private";
        return "";
    }
    ::close(fd);
    return folder;
}

std::string TSingleInstance::ActivationTokenOfThisStart() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return "";
}

bool TSingleInstance::HandOverOrListen(const THandOver& Request) {
    std::string problem;
    const std::string folder = Folder(problem);
    if (folder.empty())
        return false;
    const QString path = QString::fromStdString(folder + "/" + fData->Name);
    TLock lock(folder + "/" + fData->Name + ".lock");
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectMs)) {
            socket.write(Encode(Request));
            if (socket.waitForBytesWritten(kConnectMs) && socket.waitForReadyRead(kAnswerMs) &&
                socket.read(1) == "1")
                return true;
            // A window that does not answer cannot take the files; this start opens its own.
            return false;
        }
    }
    // Nobody listens: whatever socket file is there is left from a start that ended.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(fData);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    fData->Server = server;
    QObject::connect(server, &QLocalServer::newConnection, fData, [this] { fData->Accept(); });
    return false;
}
