// SPDX-License-Identifier: MIT
#include "doc/recovery_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "planfile/plan_file.h"
#include "planfile/recovery_index.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "text/text_file.h"

namespace recovery_store {
namespace {

// Leftovers younger than this may still be a write in progress of another run.
constexpr qint64 kLeftoverAgeSeconds = 3600;

// The snapshots and the index hold a plan's unsaved edits: for this user only, and
// never written through a link or a pipe that stands at their names.
const tarnwick::SafeFileOptions kPrivateFile{0600, true};

QString SnapshotPath(const QString& name) { return Folder() + u'/' + name; }

// The recovery folder, for this user only: folders made on the way to it are, and
// the folder itself is narrowed if it was made wider.
bool MakePrivateFolder() {
    const std::string path = QFile::encodeName(QDir::cleanPath(Folder())).toStdString();
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), st.st_mode & 0700) == 0;
}

// Every file in the folder for this user only, as the folder itself: older versions, or
// a hand, may have left them wider. Links and what is not ours are left as they are.
void NarrowFiles(const QDir& folder) {
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            (void)::fchmod(fd, st.st_mode & 0700);
        ::close(fd);
    }
}

std::optional<tarnwick::RecoveryCopy> ToCopy(const std::optional<RecoverySnapshotFile>& file) {
    if (!file) return std::nullopt;
    return tarnwick::RecoveryCopy{file->name.toStdString(), file->size};
}

std::optional<RecoverySnapshotFile> FromCopy(const std::optional<tarnwick::RecoveryCopy>& copy) {
    if (!copy) return std::nullopt;
    return RecoverySnapshotFile{QString::fromStdString(copy->file), copy->size};
}

bool WriteIndex(const RecoveryEntry& entry) {
    tarnwick::RecoveryIndex index;
    index.planName = platform::ToText(entry.planName);
    index.originalPath = platform::ToText(entry.originalPath);
    index.changed = entry.changed.toUTC().toString(Qt::ISODateWithMs).toStdString();
    index.keeper = entry.owner;
    index.current = ToCopy(entry.current);
    index.previous = ToCopy(entry.previous);
    const std::string bytes = tarnwick::FormatRecoveryIndex(index);
    tarnwick::SafeFileWriter file;
    return file.Open(platform::ToText(IndexPath(entry.key)), kPrivateFile) && file.Write(bytes.data(), bytes.size()) &&
           file.Commit();
}

// A regular file at the name, not a link or a pipe; its size and last change.
std::optional<struct stat> PlainFile(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

bool Readable(const RecoverySnapshotFile& file) {
    const QString path = SnapshotPath(file.name);
    const auto st = PlainFile(path);
    if (!st || st->st_size != file.size) return false;
    tarnwick::Plan plan;
    return tarnwick::ReadPlanFile(plan, platform::ToText(path)) == tarnwick::ReadOutcome::Read;
}

// For an index that cannot be read: the entry of the snapshots that read back
// whole, the newest current. Which plan they are is lost with the index, and the
// keeper with it, so it is taken for gone.
std::optional<RecoveryEntry> EntryFromSnapshots(const QString& key) {
    std::vector<std::pair<qint64, RecoverySnapshotFile>> whole;  // by last change
    for (const QString& name : {key + QStringLiteral("-a.tkw"), key + QStringLiteral("-b.tkw")}) {
        const auto st = PlainFile(SnapshotPath(name));
        if (!st) continue;
        const RecoverySnapshotFile file{name, static_cast<qint64>(st->st_size)};
        const qint64 changed = static_cast<qint64>(st->st_mtim.tv_sec) * 1000 + st->st_mtim.tv_nsec / 1000000;
        if (Readable(file)) whole.emplace_back(changed, file);
    }
    if (whole.empty()) return std::nullopt;
    std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    RecoveryEntry entry;
    entry.key = key;
    entry.planName = QStringLiteral("Recovered plan");
    entry.changed = QDateTime::fromMSecsSinceEpoch(whole.front().first).toUTC();
    entry.current = whole.front().second;
    if (whole.size() > 1) entry.previous = whole[1].second;
    return entry;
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
    if (!MakePrivateFolder()) return false;
    // The file the index does not name now, so that the one it names stays whole.
    const QString slotA = entry.key + QStringLiteral("-a.tkw");
    const QString name = entry.current && entry.current->name == slotA ? entry.key + QStringLiteral("-b.tkw") : slotA;
    if (!tarnwick::WritePlanFile(plan, platform::ToText(SnapshotPath(name)), nullptr, kPrivateFile)) return false;
    const auto written = PlainFile(SnapshotPath(name));
    if (!written) return false;
    RecoveryEntry next = entry;
    next.previous = entry.current;
    next.current = RecoverySnapshotFile{name, static_cast<qint64>(written->st_size)};
    next.owner = tarnwick::ThisProcessOwner();
    if (!WriteIndex(next)) return false;
    entry = next;
    return true;
}

bool Claim(RecoveryEntry& entry) {
    entry.owner = tarnwick::ThisProcessOwner();
    return MakePrivateFolder() && WriteIndex(entry);
}

void Remove(const QString& key) {
    // The index goes first: snapshots without it are never offered.
    QFile::remove(IndexPath(key));
    QFile::remove(SnapshotPath(key + QStringLiteral("-a.tkw")));
    QFile::remove(SnapshotPath(key + QStringLiteral("-b.tkw")));
}

std::optional<RecoveryEntry> ReadEntry(const QString& key) {
    tarnwick::SmallFile file;
    if (tarnwick::ReadSmallFile(platform::ToText(IndexPath(key)), tarnwick::kRecoveryIndexLimit, file) !=
        tarnwick::SmallFileOutcome::Read)
        return std::nullopt;
    const auto index = tarnwick::ParseRecoveryIndex(file.bytes);
    if (!index) return std::nullopt;
    RecoveryEntry entry;
    entry.key = key;
    entry.planName = platform::ToQString(index->planName);
    entry.originalPath = platform::ToQString(index->originalPath);
    entry.changed = QDateTime::fromString(QString::fromStdString(index->changed), Qt::ISODateWithMs);
    entry.owner = index->keeper;
    entry.current = FromCopy(index->current);
    entry.previous = FromCopy(index->previous);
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
    // At start, not only once the next copy is written.
    if (MakePrivateFolder()) NarrowFiles(folder);
    QList<RecoveryEntry> found;
    for (const QFileInfo& index : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        const QString key = index.completeBaseName();
        const auto entry = ReadEntry(key);
        if (entry && tarnwick::OwnerIsAliveOnThisMachine(entry->owner)) continue;
        if (entry && ReadableSnapshot(*entry)) {
            found.append(*entry);
        } else if (const auto whole = entry ? std::nullopt : EntryFromSnapshots(key)) {
            // An index that cannot be read loses no snapshot that can.
            found.append(*whole);
        } else {
            Remove(key);  // nothing in it can be read back
        }
    }
    RemoveOldLeftovers(folder);
    std::sort(found.begin(), found.end(),
              [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.changed < b.changed; });
    return found;
}

}  // namespace recovery_store
