// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/Settings.h"

#include <QSettings>

namespace {

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("lockvane"),
                     QStringLiteral("lockvane"));
}

}  // namespace

std::string ReadSetting(const std::string& Key) {
    return Store().value(QString::fromStdString(Key)).toString().toStdString();
}

void WriteSetting(const std::string& Key, const std::string& Value) {
    QSettings s = Store();
    s.setValue(QString::fromStdString(Key), QString::fromStdString(Value));
    s.sync();
}

void ClearSettings() {
    QSettings s = Store();
    s.clear();
    s.sync();
}
