// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Notification.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#ifdef LOCKVANE_HAVE_QT_DBUS
#include <QDBusConnection>
#include <QDBusInterface>
#include <QVariantMap>
#endif

#include "platform/ui/TestSeam.h"

void NotifyDesktop(const std::string& Summary, const std::string& Body) {
    if (UiTestSeamInternal::RecordNotification(Summary, Body))
        return;
    const QString summary = QString::fromStdString(Summary);
    const QString body = QString::fromStdString(Body);
    const QString icon = QGuiApplication::desktopFileName();
#ifdef LOCKVANE_HAVE_QT_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface service(QStringLiteral("org.freedesktop.Notifications"),
                               QStringLiteral("/org/freedesktop/Notifications"),
                               QStringLiteral("org.freedesktop.Notifications"), bus);
        if (service.isValid()) {
            QVariantMap hints;
            if (!icon.isEmpty())
                hints.insert(QStringLiteral("desktop-entry"), icon);
            // Sent without waiting for the answer: the window goes on at once.
            service.asyncCall(QStringLiteral("Notify"), QStringLiteral("Lockvane"), 0u, icon, summary, body,
                              QStringList(), hints, -1);
            return;
        }
    }
#endif
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
    if (tool.isEmpty())
        return;  // no way to notify on this desktop: the summary in the window is enough
    QStringList args;
    if (!icon.isEmpty())
        args << QStringLiteral("--icon=") + icon;
    args << QStringLiteral("--app-name=Lockvane") << QStringLiteral("--") << summary << body;
    QProcess::startDetached(tool, args);
}
