// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/Thread.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/SvgIcon.h"

TApplication* Application = nullptr;

namespace {

// Local files carried by a drag, in the order the source gave them.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        // The name as bytes, as the file manager percent-encoded them: a name that is not UTF-8
        // would not survive being made text first.
        if (url.host().isEmpty())
            files.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
        else
            files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

// Where the benchmark of start-up wants to hear about the first paint of a form, if anywhere.
int FirstPaintFd() {
    const char* v = std::getenv("LOCKVANE_NOTIFY_FIRST_PAINT_FD");
    if (!v || !*v)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(v, &end, 10);
    return (*end == '\0' && fd > 2 && fd < 1024) ? static_cast<int>(fd) : -1;
}

// Calls handed to the window thread, and the waiting for them. One lock serves every hand-over:
// the call takes it before it touches anything the caller prepared (its own captures included).
// Both live as long as the process: a program ended by exit() while a thread waits for the window
// thread (which will never answer) must not wait for that thread in their destructors.
std::mutex& HandoverLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::condition_variable& HandoverDone() {
    static auto* done = new std::condition_variable;
    return *done;
}

struct SyncHandover {
    bool Done = false;
};

// Releases the waiting thread once the call is over, and also should the call be discarded
// without running (the application went away first).
class SyncRelease {
public:
    explicit SyncRelease(std::shared_ptr<SyncHandover> handover) : fHandover(std::move(handover)) {}
    SyncRelease(SyncRelease&& other) noexcept = default;
    SyncRelease(const SyncRelease&) = delete;
    SyncRelease& operator=(const SyncRelease&) = delete;
    ~SyncRelease() {
        if (!fHandover)
            return;
        std::lock_guard<std::mutex> lock(HandoverLock());
        fHandover->Done = true;
        HandoverDone().notify_all();
    }

private:
    std::shared_ptr<SyncHandover> fHandover;
};

}  // namespace

// A request to end the program (SIGTERM at logout or shutdown, SIGHUP when the session goes,
// SIGINT from Ctrl-C in the terminal that started it)
// arrives on a signal handler, which may do almost nothing: it writes the signal number to a
// pipe that the window thread watches.
int gSignalPipe[2] = {-1, -1};

void OnEndSignal(int sig) {
    const int saved = errno;
    const unsigned char n = static_cast<unsigned char>(sig);
    if (gSignalPipe[1] >= 0 && ::write(gSignalPipe[1], &n, 1) < 0) {
        // Nothing can be done about a full pipe: one request is enough.
    }
    errno = saved;
}

class TApplicationData : public QObject {
public:
    QApplication* App = nullptr;
    int PaintFd = -1;
    QSocketNotifier* SignalNotifier = nullptr;
    struct sigaction OldTerm{}, OldHup{}, OldInt{};

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                return DragOver(watched, static_cast<QDragMoveEvent*>(event));
            case QEvent::Drop:
                return Drop(watched, static_cast<QDropEvent*>(event));
            case QEvent::Paint:
                if (PaintFd >= 0)
                    FirstPaint(watched);
                return false;
            default:
                return false;
        }
    }

private:
    static TForm* AcceptingForm(QObject* watched) {
        auto* w = qobject_cast<QWidget*>(watched);
        TForm* form = w ? FormOfWidget(w) : nullptr;
        return form && form->AcceptFiles() ? form : nullptr;
    }

    // A form that accepts files takes any drag of local files anywhere over it, as a copy:
    // the source must never be told that the files were moved.
    bool DragOver(QObject* watched, QDragMoveEvent* event) {
        if (!AcceptingForm(watched) || LocalFiles(event->mimeData()).empty())
            return false;
        if (event->possibleActions() & Qt::CopyAction) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
        return true;
    }

    bool Drop(QObject* watched, QDropEvent* event) {
        TForm* form = AcceptingForm(watched);
        std::vector<std::string> files = LocalFiles(event->mimeData());
        if (!form || files.empty())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        const QPoint client = form->Widget()->mapFromGlobal(w->mapToGlobal(event->position().toPoint()));
        TMessage msg;
        msg.Msg = kFilesDroppedMessage;
        msg.Window = form;
        msg.DropPoint = {client.x(), client.y()};
        msg.DroppedFiles = std::move(files);
        bool handled = false;
        if (Application && Application->OnMessage)
            Application->OnMessage(msg, handled);
        // The drop is over either way; the source keeps its files.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    void FirstPaint(QObject* watched) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || !FormOfWidget(w))
            return;
        const int fd = PaintFd;
        PaintFd = -1;
        // Report once the paint has been done and shown.
        QTimer::singleShot(0, [fd] {
            const char line[] = "painted\n";
            if (::write(fd, line, sizeof(line) - 1) < 0) {
                // Nobody is listening any more; nothing to do.
            }
            ::close(fd);
        });
    }
};

TApplication::TApplication(int& argc, char** argv) : fData(new TApplicationData) {
    fData->App = new QApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lockvane"));
    // The window is designed in Arial; where it is not installed, a face with the same metrics
    // takes its place so that every text fits where it was laid out.
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    fData->PaintFd = FirstPaintFd();
    fData->App->installEventFilter(fData);

    TThread::SetSynchronizeDispatcher([](const std::function<void()>& Method) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            Method();
            return;
        }
        // The caller holds the hand-over lock until it waits, and the call takes it before it
        // runs, so whatever the caller did before is complete when the call starts, and whatever
        // the call did is complete when the caller goes on (also as thread checkers see it).
        auto handover = std::make_shared<SyncHandover>();
        std::unique_lock<std::mutex> lock(HandoverLock());
        QMetaObject::invokeMethod(
            app,
            [release = SyncRelease(handover), &Method] {
                { std::lock_guard<std::mutex> seen(HandoverLock()); }
                Method();
                // The release, destroyed with this call, wakes the caller.
            },
            Qt::QueuedConnection);
        HandoverDone().wait(lock, [&] { return handover->Done; });
    });
    Application = this;

    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gSignalPipe[0] = gSignalPipe[1] = -1;
    if (gSignalPipe[0] >= 0) {
        fData->SignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, fData);
        QObject::connect(fData->SignalNotifier, &QSocketNotifier::activated, fData, [this] {
            unsigned char n = 0;
            while (::read(gSignalPipe[0], &n, 1) == 1) {
            }
            if (OnEndRequest)
                OnEndRequest();
            else
                QCoreApplication::quit();
        });
        struct sigaction sa{};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, &fData->OldTerm);
        sigaction(SIGHUP, &sa, &fData->OldHup);
        sigaction(SIGINT, &sa, &fData->OldInt);
    }
}

TApplication::~TApplication() {
    if (fData->SignalNotifier) {
        sigaction(SIGTERM, &fData->OldTerm, nullptr);
        sigaction(SIGHUP, &fData->OldHup, nullptr);
        sigaction(SIGINT, &fData->OldInt, nullptr);
    }
    Application = nullptr;
    TThread::SetSynchronizeDispatcher(nullptr);
    fData->App->removeEventFilter(fData);
    delete fData->App;
    delete fData;
}

void TApplication::SetIcon(const std::string& Resource) {
    QApplication::setWindowIcon(SvgIcon(QString::fromStdString(Resource)));
}

void TApplication::SetDesktopFileName(const std::string& AppId) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(AppId));
}

int TApplication::Run(TForm& MainForm) {
    MainForm.Show();
    return QApplication::exec();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ProcessMessagesFor(int Milliseconds) {
    // The timer wakes the wait if no other message arrives in time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(Milliseconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::string TApplication::ExeName() const {
    return QCoreApplication::applicationFilePath().toStdString();
}

std::string DesktopFolder() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !path.isEmpty() && QDir(path).exists() ? path.toStdString() : std::string();
}

std::string HomeFolder() {
    const QString path = QDir::homePath();
    return !path.isEmpty() && QDir(path).exists() ? path.toStdString() : std::string();
}
