// SPDX-License-Identifier: MIT
#pragma once
// The most-recently-used file list: four entries, newest first, kept in the
// settings section "Recent File List" as "File1".."File4".
#include <QString>
#include <QStringList>

namespace platform {

class RecentFileList {
public:
    static constexpr int kDefaultSize = 4;
    explicit RecentFileList(int size = kDefaultSize);

    void ReadList();
    void WriteList() const;

    // Puts `path` first; an entry for the same path moves up, the oldest falls off.
    void Add(const QString& path);
    void Remove(int index);

    int Size() const { return size_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    QString operator[](int index) const { return entries_.value(index); }
    const QStringList& Entries() const { return entries_; }

private:
    int size_;
    QStringList entries_;
};

}  // namespace platform
