// SPDX-License-Identifier: MIT
#include "app/user_guide.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "gui_build_config.h"
#include "platform/modal.h"

namespace help {

namespace {

// Finds the guide's first page on disk and hands it to the desktop. OpenGuide asks FindGuide,
// which tests the paths of GuideCandidates in order; when none fits, the same list is shown in the
// message, one path per line.
const QString kGuideMissing =
    QStringLiteral("The Tarnwick Help was not found. It was looked for in:\n%1");
const QString kNoBrowser =
    QStringLiteral("The Tarnwick Help could not be opened: no browser took %1.");

// Canonical paths have links and ".." resolved, and are empty for something that does not exist,
// which counts as not inside. The added slash keeps "/build2" from passing as part of "/build".
bool IsInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty() &&
           (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + u'/'));
}

}  // namespace

// The list is shared by the whole process, so places put here stay in force until the list is
// cleared.
QStringList& GuideCandidatesForTests() {
    static QStringList candidates;
    return candidates;
}

QStringList GuideCandidates() {
    if (!GuideCandidatesForTests().isEmpty()) return GuideCandidatesForTests();
    const QString applicationFolder = QCoreApplication::applicationDirPath();
    if (IsInside(applicationFolder, QStringLiteral(TARNWICK_BUILD_DIR))) return {QStringLiteral(TARNWICK_BUILD_GUIDE)};
    // A package is built with its own prefix (/usr), which the configured one may not be.
    QStringList candidates{
        QDir::cleanPath(QDir(applicationFolder).filePath(QStringLiteral(TARNWICK_GUIDE_FROM_BINDIR)))};
    const QString configured = QStringLiteral(TARNWICK_INSTALL_GUIDE);
    // Compared as text, which works for "bin/../share" because cleanPath has already folded it to
    // "share". Without the check the message could name one folder twice.
    if (!candidates.contains(configured)) candidates << configured;
    return candidates;
}

QString FindGuide() {
    for (const QString& candidate : GuideCandidates())
        if (QFileInfo(candidate).isFile()) return candidate;
    return QString();
}

void OpenGuide() {
    const QString guide = FindGuide();
    if (guide.isEmpty()) {
        platform::ShowMessage(kGuideMissing.arg(GuideCandidates().join(u'\n')));
        return;
    }
    // fromLocalFile keeps characters such as '#' as part of the path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide)))
        platform::ShowMessage(kNoBrowser.arg(guide));
}

}  // namespace help
