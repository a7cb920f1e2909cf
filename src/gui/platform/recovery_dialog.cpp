// SPDX-License-Identifier: MIT
#include "platform/recovery_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace platform {

// Shows the offers as table rows, each with a combo box, and turns the boxes into a list of
// choices. Rows, boxes and results all keep the order of the offers, so result i answers offer i.
// The dialog lives on the stack and owns its widgets through their parents, so the boxes have to
// be read before the function returns.
QList<RecoveryChoice> RunRecoveryDialog(const QList<RecoveryOffer>& offers) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Recover Unsaved Plans - ") + kApplicationTitle);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral(
        "Tarnwick did not end properly, and these plans had changes that were not saved.\n"
        "Recover opens a plan with its changes; save it to keep them. Discard deletes the "
        "changes; Later asks again at the next start."), &dialog));
    auto* table = new QTableWidget(static_cast<int>(offers.size()), 4, &dialog);
    table->setHorizontalHeaderLabels({QStringLiteral("Plan"), QStringLiteral("Original file"),
                                      QStringLiteral("Last change"), QStringLiteral("Action")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    QList<QComboBox*> actions;
    for (int row = 0; row < offers.size(); ++row) {
        const RecoveryOffer& offer = offers[row];
        table->setItem(row, 0, new QTableWidgetItem(offer.planName));
        table->setItem(row, 1, new QTableWidgetItem(offer.originalPath.isEmpty() ? QStringLiteral("Untitled")
                                                                                  : offer.originalPath));
        // The change time is converted to the user's own time zone, whichever zone the offer
        // carries, and written in the short format of the default locale.
        table->setItem(row, 2, new QTableWidgetItem(
            QLocale().toString(offer.changed.toLocalTime(), QLocale::ShortFormat)));
        auto* action = new QComboBox(table);
        // The order of these texts must match RecoveryChoice, because the index is cast straight
        // to the enum below: 0 is Recover, 1 Discard, 2 Later. A new box stands at index 0, so a
        // row the user leaves alone is recovered on OK.
        action->addItems({QStringLiteral("Recover"), QStringLiteral("Discard"), QStringLiteral("Later")});
        table->setCellWidget(row, 3, action);
        actions.append(action);
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumWidth(640);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Only the text changes; the button keeps its reject role and so still ends the dialog through
    // rejected.
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("All Later"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    QList<RecoveryChoice> choices;
    // Unless the dialog ended with OK, what the boxes show is ignored and each row becomes Later,
    // so a Discard picked before cancelling deletes nothing.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    for (QComboBox* action : actions)
        choices.append(accepted ? static_cast<RecoveryChoice>(action->currentIndex()) : RecoveryChoice::Later);
    return choices;
}

}  // namespace platform
