// SPDX-License-Identifier: MIT
#include "platform/plan_output.h"

#include <QFile>
#include <QFileDevice>
#include <sys/stat.h>

#include "platform/text_edge.h"
#include "text/text_file.h"

namespace platform {

// Ties a written file to its plan file on disk, comparing permission bits through the open
// descriptor and identity through the two paths.
void NoWiderThanPlan(QFileDevice& file, const QString& planPath) {
    struct stat plan {};
    struct stat written {};
    const int fd = file.handle();
    if (planPath.isEmpty() || fd < 0 || ::stat(QFile::encodeName(planPath).constData(), &plan) != 0 ||
        !S_ISREG(plan.st_mode) || ::fstat(fd, &written) != 0)
        return;
    // A bit stays only if both files have it: 0644 written from a 0600 plan becomes 0600, and
    // nothing is added.
    const mode_t narrowed = written.st_mode & plan.st_mode & 0777;
    if (narrowed != (written.st_mode & 07777)) (void)::fchmod(fd, narrowed);
}

bool IsPlanFile(const QString& output, const QString& planPath) {
    return !planPath.isEmpty() && tarnwick::SameFile(ToText(output), ToText(planPath));
}

}  // namespace platform
