// SPDX-License-Identifier: MIT
#include "platform/recent_file_list.h"

#include <QFileInfo>

#include "platform/settings.h"

namespace platform {
namespace {

// Keeps a short list of file paths in memory, newest first, and copies it to and from the
// settings. Only ReadList and WriteList touch the settings, so what Add or Remove changes is lost
// unless WriteList runs afterwards.
const QString kSection = QStringLiteral("Recent File List");
QString EntryName(int index) { return QStringLiteral("File%1").arg(index + 1); }

}  // namespace

RecentFileList::RecentFileList(int size) : size_(size) {}

void RecentFileList::ReadList() {
    entries_.clear();
    for (int i = 0; i < size_; ++i) {
        const QString path = GetProfileString(kSection, EntryName(i));
        if (!path.isEmpty()) entries_.append(path);
    }
}

void RecentFileList::WriteList() const {
    // Slots past the end yield an empty string, for which WriteProfileString removes the entry, so
    // a shortened list leaves no old path behind.
    for (int i = 0; i < size_; ++i) WriteProfileString(kSection, EntryName(i), entries_.value(i));
}

void RecentFileList::Add(const QString& path) {
    // Made absolute so that a relative and a full path to one file match as the same entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    entries_.removeAll(absolute);
    entries_.prepend(absolute);
    while (entries_.size() > size_) entries_.removeLast();
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < entries_.size()) entries_.removeAt(index);
}

}  // namespace platform
