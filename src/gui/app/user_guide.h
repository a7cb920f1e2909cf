// SPDX-License-Identifier: MIT
#pragma once
// Help > Tarnwick Help (F1): the planner's guide, built to HTML with the program, opened
// in the desktop's browser.
#include <QString>
#include <QStringList>

namespace help {

// Where the guide's first page is looked for, in order: for a program run from the
// build folder it was built in, that build's guide only (never an older installed
// one); else the guide installed beside the program (bin/../share/doc/tarnwick/html)
// and the one in the folder the build was configured to install to.
QStringList GuideCandidates();

// The first candidate that exists; empty when none does.
QString FindGuide();

// Opens the guide in the desktop's browser, or says where it looked when there is
// none, or that no browser took it.
void OpenGuide();

// Places that GuideCandidates returns instead while set; only tests set it.
QStringList& GuideCandidatesForTests();

}  // namespace help
