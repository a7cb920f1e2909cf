// SPDX-License-Identifier: MIT
#include "platform/windows_dialog.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "platform/window_caption.h"

namespace platform {
namespace {

// Lists the visible subwindows of an MDI area and activates or closes the selected ones. FillList
// builds the rows and windows_ side by side, and SelectedWindows turns selected rows back into
// windows by that shared index. OnCommand works on this selection and, after closing windows,
// fills the list anew so that rows and windows_ stay in step.
const DialogTemplate kWindowsTemplate{
    131, QStringLiteral("Windows"), 240, 140,
    {
        {kStatic, ControlKind::Label, QStringLiteral("&Select window:"), 7, 7, 160, 9},
        {WindowsDialog::IDC_WINDOW_LIST, ControlKind::ListView, QString(), 7, 18, 168, 115},
        {WindowsDialog::IDC_ACTIVATE, ControlKind::DefPushButton, QStringLiteral("&Activate"), 183, 18, 50, 14},
        {kIdOk, ControlKind::PushButton, QStringLiteral("OK"), 183, 36, 50, 14},
        {WindowsDialog::IDC_CLOSE_WINDOWS, ControlKind::PushButton, QStringLiteral("&Close Window(s)"), 183, 54, 50, 14},
    }};

}  // namespace

WindowsDialog::WindowsDialog(QMdiArea& area, QWidget* parent)
    : TemplateDialog(kWindowsTemplate, parent), area_(area) {}

void WindowsDialog::OnInitDialog() {
    auto* list = ControlAs<QTreeWidget>(IDC_WINDOW_LIST);
    list->setHeaderHidden(true);
    list->setColumnCount(1);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(IDC_ACTIVATE); });
    FillList();
}

void WindowsDialog::FillList() {
    auto* list = ControlAs<QTreeWidget>(IDC_WINDOW_LIST);
    list->clear();
    windows_.clear();
    for (QMdiSubWindow* window : area_.subWindowList()) {
        if (window->isHidden()) continue;  // closed, waiting to be deleted
        // Row i of the list and windows_[i] must be the same window, so a skipped window is left
        // out of both.
        windows_.append(window);
        auto* item = new QTreeWidgetItem(list, {ShownCaption(*window)});
        if (window == area_.currentSubWindow()) list->setCurrentItem(item);
    }
}

// windows_ holds QPointers: a window destroyed while the dialog is open reads as null and is left
// out here.
QList<QMdiSubWindow*> WindowsDialog::SelectedWindows() const {
    QList<QMdiSubWindow*> selected;
    auto* list = ControlAs<QTreeWidget>(IDC_WINDOW_LIST);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected() && windows_.value(i)) selected.append(windows_.value(i));
    return selected;
}

void WindowsDialog::OnCommand(int id) {
    // Taken before FillList clears the list and its selection. With several rows selected,
    // Activate uses the topmost.
    const QList<QMdiSubWindow*> selected = SelectedWindows();
    if (id == IDC_ACTIVATE && !selected.isEmpty()) {
        area_.setActiveSubWindow(selected.constFirst());
        EndDialog(kIdOk);
    } else if (id == IDC_CLOSE_WINDOWS) {
        // Each window may ask about its unsaved plan; a refused close keeps it listed.
        for (QMdiSubWindow* window : selected) window->close();
        FillList();
    }
}

}  // namespace platform
