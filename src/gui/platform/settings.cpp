// SPDX-License-Identifier: MIT
#include "platform/settings.h"

#include <QStandardPaths>

namespace platform {
namespace {

// Reads and writes typed values in a per-user INI file and works out the data folder. Each read or
// write opens its own QSettings through OpenSettings and releases it when the call ends, so no
// settings object is shared between calls. UseSettingsFolder and UseDataFolder redirect two
// separate locations; moving one leaves the other where it was.
QString Key(const QString& section, const QString& entry) { return section + u'/' + entry; }

QString& DataFolderOverride() {
    static QString folder;
    return folder;
}

}  // namespace

void UseSettingsFolder(const QString& folder) {
    // setPath does not affect QSettings objects that already exist, so this has to run before they
    // are opened.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       kSettingsOrganization, kSettingsApplication);
}

QString DataFolder() {
    // An empty override counts as none, so UseDataFolder with an empty string brings the standard
    // location back.
    if (!DataFolderOverride().isEmpty()) return DataFolderOverride();
    // The application's names are not set on the QApplication (window titles would
    // carry them), so the location is built from the generic one.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
           kSettingsOrganization + u'/' + kSettingsApplication;
}

void UseDataFolder(const QString& folder) { DataFolderOverride() = folder; }

int GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
    bool ok = false;
    const int value = OpenSettings()->value(Key(section, entry)).toInt(&ok);
    // ok is false both for a missing entry and for text that is no number, so "abc" gives the
    // default while a stored 0 is returned as 0.
    return ok ? value : defaultValue;
}

void WriteProfileInt(const QString& section, const QString& entry, int value) {
    OpenSettings()->setValue(Key(section, entry), value);
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) {
    return OpenSettings()->value(Key(section, entry), defaultValue).toString();
}

void WriteProfileString(const QString& section, const QString& entry, const QString& value) {
    auto settings = OpenSettings();
    // An empty value removes the entry, so a later GetProfileString returns its caller's default.
    if (value.isEmpty()) settings->remove(Key(section, entry));
    else settings->setValue(Key(section, entry), value);
}

QByteArray GetProfileBinary(const QString& section, const QString& entry) {
    return OpenSettings()->value(Key(section, entry)).toByteArray();
}

void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value) {
    OpenSettings()->setValue(Key(section, entry), value);
}

}  // namespace platform
