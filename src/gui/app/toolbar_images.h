// SPDX-License-Identifier: MIT
#pragma once
// The toolbar's button images and the application icon, drawn in code so that the
// program needs no image files at run time.
#include <QIcon>

QIcon ToolbarIcon(int command);
QIcon ApplicationIcon();
