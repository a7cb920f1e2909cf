// SPDX-License-Identifier: MIT
#pragma once
// The first columns of a table kept in view while it scrolls sideways, after Qt's
// Frozen Column example: a second view of the same model and selection over the
// table's left edge, as wide as those columns and never scrolled sideways itself, so
// that it costs nothing however many columns the table has.
#include <QTableView>

namespace platform {

class FrozenColumns : public QTableView {
    Q_OBJECT
public:
    FrozenColumns(QTableView& table, int count);

    int Count() const { return count_; }
    // How far from the table's viewport edge the frozen columns reach.
    int FrozenWidth() const;
    // Widths, rows and place again, after the table changed.
    void Follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& table_;
    // Compared with in the event filter, which also sees events while the table is
    // being destroyed, when its members may no longer be called.
    QWidget* tableViewport_ = nullptr;
    QWidget* ownViewport_ = nullptr;
    int count_;
};

}  // namespace platform
