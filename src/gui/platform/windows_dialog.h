// SPDX-License-Identifier: MIT
#pragma once
// The "Windows" dialog of the Window menu: the open document windows, with buttons
// to activate or close the selected ones.
#include <QList>
#include <QPointer>

#include "platform/template_dialog.h"

class QMdiArea;
class QMdiSubWindow;

namespace platform {

class WindowsDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDC_WINDOW_LIST = 1000;
    static constexpr int IDC_ACTIVATE = 1001;
    static constexpr int IDC_CLOSE_WINDOWS = 1002;

    explicit WindowsDialog(QMdiArea& area, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void FillList();
    QList<QMdiSubWindow*> SelectedWindows() const;

    QMdiArea& area_;
    QList<QPointer<QMdiSubWindow>> windows_;
};

}  // namespace platform
