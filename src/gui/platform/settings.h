// SPDX-License-Identifier: MIT
#pragma once
// Per-user settings: QSettings in INI form under the vendor key
// "Local AppWizard-Generated Applications", application "Tarnwick".
// Tests call UseSettingsFolder(temporaryFolder) before anything reads settings.
#include <QSettings>
#include <QString>
#include <memory>

namespace platform {

inline const QString kSettingsOrganization = QStringLiteral("Local AppWizard-Generated Applications");
inline const QString kSettingsApplication = QStringLiteral("Tarnwick");

// Keeps every settings file under `folder` from now on.
void UseSettingsFolder(const QString& folder);

std::unique_ptr<QSettings> OpenSettings();

// The per-user data folder: "<data home>/Local AppWizard-Generated Applications/Tarnwick",
// as QStandardPaths::AppDataLocation gives it for this organisation and application
// (so XDG_DATA_HOME is honoured). Tests call UseDataFolder(temporaryFolder) first.
QString DataFolder();
void UseDataFolder(const QString& folder);

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
void WriteProfileInt(const QString& section, const QString& entry, int value);
QString GetProfileString(const QString& section, const QString& entry,
                         const QString& defaultValue = {});
void WriteProfileString(const QString& section, const QString& entry, const QString& value);
// Bytes, such as a window's saved geometry; empty when missing.
QByteArray GetProfileBinary(const QString& section, const QString& entry);
void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);

}  // namespace platform
