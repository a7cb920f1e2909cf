// SPDX-License-Identifier: MIT
#include "doc/recovery_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>

#include "planfile/plan_file.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "text/text_file.h"

namespace recovery_store {
namespace {

// Leftovers younger than this may still be a write in progress of another run.
constexpr qint64 kLeftoverAgeSeconds = 3600;

QString SnapshotPath(const QString& name) { return Folder() + u'/' + name; }

QJsonValue FileToJson(const std::optional<RecoverySnapshotFile>& file) {
    if (!file) return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("file"), file->name}, {QStringLiteral("size"), file->size}};
}

std::optional<RecoverySnapshotFile> FileFromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QString name = object.value(QStringLiteral("file")).toString();
    // Only a plain name within the folder.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.')) return std::nullopt;
    return RecoverySnapshotFile{name, static_cast<qint64>(object.value(QStringLiteral("size")).toDouble(-1))};
}

bool WriteIndex(const RecoveryEntry& entry) {
    const QJsonObject index{
        {QStringLiteral("plan"), entry.planName},
        {QStringLiteral("path"), entry.originalPath},
        {QStringLiteral("changed"), entry.changed.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("keeper"), QString::fromStdString(tarnwick::FormatOwner(entry.owner))},
        {QStringLiteral("current"), FileToJson(entry.current)},
        {QStringLiteral("previous"), FileToJson(entry.previous)},
    };
    const QByteArray bytes = QJsonDocument(index).toJson();
    tarnwick::SafeFileWriter file;
    return file.Open(platform::ToText(IndexPath(entry.key))) && file.Write(bytes.constData(), bytes.size()) &&
           file.Commit();
}

bool Readable(const RecoverySnapshotFile& file) {
    const QString path = SnapshotPath(file.name);
    if (QFileInfo(path).size() != file.size) return false;
    tarnwick::Plan plan;
    return tarnwick::ReadPlanFile(plan, platform::ToText(path)) == tarnwick::ReadOutcome::Read;
}

// Temporaries of writes cut short, and snapshots whose index was never written.
void RemoveOldLeftovers(const QDir& folder) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        if (name.endsWith(QStringLiteral(".json"))) continue;
        const bool temporary = name.startsWith(u'.');
        const QString key = name.left(name.lastIndexOf(u'-'));
        const bool orphan = !temporary && (key.isEmpty() || !QFileInfo::exists(IndexPath(key)));
        if ((temporary || orphan) && file.lastModified().secsTo(now) > kLeftoverAgeSeconds)
            QFile::remove(file.absoluteFilePath());
    }
}

}  // namespace

QString Folder() { return platform::DataFolder() + QStringLiteral("/recovery"); }

int IntervalSeconds() { return qMax(0, platform::GetProfileInt(QStringLiteral("Recovery"), QStringLiteral("IntervalSeconds"), 60)); }

QString NewKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString IndexPath(const QString& key) { return Folder() + u'/' + key + QStringLiteral(".json"); }

bool WriteSnapshot(RecoveryEntry& entry, const tarnwick::Plan& plan) {
    if (!QDir().mkpath(Folder())) return false;
    // The file the index does not name now, so that the one it names stays whole.
    const QString slotA = entry.key + QStringLiteral("-a.tkw");
    const QString name = entry.current && entry.current->name == slotA ? entry.key + QStringLiteral("-b.tkw") : slotA;
    if (!tarnwick::WritePlanFile(plan, platform::ToText(SnapshotPath(name)))) return false;
    RecoveryEntry next = entry;
    next.previous = entry.current;
    next.current = RecoverySnapshotFile{name, QFileInfo(SnapshotPath(name)).size()};
    next.owner = tarnwick::ThisProcessOwner();
    if (!WriteIndex(next)) return false;
    entry = next;
    return true;
}

bool Claim(RecoveryEntry& entry) {
    entry.owner = tarnwick::ThisProcessOwner();
    return WriteIndex(entry);
}

void Remove(const QString& key) {
    // The index goes first: snapshots without it are never offered.
    QFile::remove(IndexPath(key));
    QFile::remove(SnapshotPath(key + QStringLiteral("-a.tkw")));
    QFile::remove(SnapshotPath(key + QStringLiteral("-b.tkw")));
}

std::optional<RecoveryEntry> ReadEntry(const QString& key) {
    QFile file(IndexPath(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject index = QJsonDocument::fromJson(file.read(1 << 20)).object();
    const auto keeper = tarnwick::ParseOwner(index.value(QStringLiteral("keeper")).toString().toStdString());
    if (index.isEmpty() || !keeper) return std::nullopt;
    RecoveryEntry entry;
    entry.key = key;
    entry.planName = index.value(QStringLiteral("plan")).toString();
    entry.originalPath = index.value(QStringLiteral("path")).toString();
    entry.changed = QDateTime::fromString(index.value(QStringLiteral("changed")).toString(), Qt::ISODateWithMs);
    entry.owner = *keeper;
    entry.current = FileFromJson(index.value(QStringLiteral("current")));
    entry.previous = FileFromJson(index.value(QStringLiteral("previous")));
    return entry;
}

std::optional<QString> ReadableSnapshot(const RecoveryEntry& entry) {
    for (const auto& file : {entry.current, entry.previous})
        if (file && Readable(*file)) return SnapshotPath(file->name);
    return std::nullopt;
}

QList<RecoveryEntry> LeftBehind() {
    const QDir folder(Folder());
    if (!folder.exists()) return {};
    QList<RecoveryEntry> found;
    for (const QFileInfo& index : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        const QString key = index.completeBaseName();
        const auto entry = ReadEntry(key);
        if (entry && tarnwick::OwnerIsAlive(entry->owner)) continue;
        if (entry && ReadableSnapshot(*entry)) found.append(*entry);
        else Remove(key);  // nothing in it can be read back
    }
    RemoveOldLeftovers(folder);
    std::sort(found.begin(), found.end(),
              [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.changed < b.changed; });
    return found;
}

}  // namespace recovery_store
