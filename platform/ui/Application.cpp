#include "platform/ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <unistd.h>
#include <cstdlib>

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
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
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

}  // namespace

class TApplicationData : public QObject {
public:
    QApplication* App = nullptr;
    int PaintFd = -1;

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
        msg.Msg = WM_DROPFILES;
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
        // Blocks until the window thread has run it. Should the application go away first,
        // the pending call is discarded and the caller released.
        QMetaObject::invokeMethod(
            app, [&Method] { Method(); }, Qt::BlockingQueuedConnection);
    });
    Application = this;
}

TApplication::~TApplication() {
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
