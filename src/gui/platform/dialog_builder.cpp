// SPDX-License-Identifier: MIT
#include "platform/dialog_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace platform {
namespace {

// MulDiv: the product divided with rounding to the nearest integer.
int MulDiv(int value, int numerator, int denominator) {
    // The product is formed in 64 bits, where two ints cannot overflow it, and only the quotient
    // is narrowed back to int.
    const long long product = static_cast<long long>(value) * numerator;
    // Integer division truncates toward zero, so half the denominator is added on the side of the
    // product's sign. With denominator 4, a product of 70 gives 72 / 4 = 18 and -70 gives -72 / 4
    // = -18. The denominator must be positive.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// Each widget is made as a child of the dialog, which then owns it; Build places it and gives it
// its ID. A new ControlKind needs its own case, because Build uses the result without a null test.
QWidget* MakeControl(const DialogControl& control, QDialog& dialog) {
    switch (control.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(control.caption, &dialog);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Edit:
        return new QLineEdit(control.caption, &dialog);
    case ControlKind::GroupBox:
        return new QGroupBox(control.caption, &dialog);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(control.caption, &dialog);
        const bool isDefault = control.kind == ControlKind::DefPushButton;
        // In a QDialog, push buttons are auto-default unless told otherwise, and a focused one
        // would then take Enter. Turning this off for plain buttons keeps Enter with the
        // DefPushButton.
        button->setAutoDefault(isDefault);
        button->setDefault(isDefault);
        return button;
    }
    case ControlKind::AutoCheckBox:
        return new QCheckBox(control.caption, &dialog);
    case ControlKind::AutoRadioButton:
        return new QRadioButton(control.caption, &dialog);
    case ControlKind::ListView: {
        auto* list = new QTreeWidget(&dialog);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setUniformRowHeights(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setColumnCount(0);
        // The header would otherwise stretch its last column over the free space, whatever width
        // the dialog gave it.
        list->header()->setStretchLastSection(false);
        return list;
    }
    case ControlKind::DatePicker: {
        auto* picker = new QDateEdit(QDate::currentDate(), &dialog);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return picker;
    }
    case ControlKind::Icon: {
        auto* icon = new QLabel(&dialog);
        icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
        return icon;
    }
    }
    return nullptr;
}

}  // namespace

QFont SystemFont(const QString& face, int points) {
    QFont font;
    font.setFamilies({face, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSize(points);
    return font;
}

// Only a reference to the template is kept, so the template must outlive the builder.
DialogBuilder::DialogBuilder(const DialogTemplate& dialogTemplate)
    : template_(dialogTemplate), font_(SystemFont(dialogTemplate.fontFace, dialogTemplate.fontPoints)) {
    const QFontMetrics metrics(font_);
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The string holds 52 letters, so dividing by 26 gives twice the mean advance, and (n + 1) / 2
    // halves it with rounding. An advance of 338 gives 13, then 14 / 2 = 7 for a mean of 6.5.
    averageCharWidth_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    charHeight_ = metrics.height();
}

int DialogBuilder::ToPixelsX(int x) const { return MulDiv(x, averageCharWidth_, 4); }
int DialogBuilder::ToPixelsY(int y) const { return MulDiv(y, charHeight_, 8); }

// Position and size are rounded separately, so edges can differ by a pixel from a converted sum:
// at an average width of 6, x = 1 and width = 1 end at 2 + 2 = 4, while x = 2 alone gives 3.
QRect DialogBuilder::ToPixels(int x, int y, int width, int height) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

QHash<int, QWidget*> DialogBuilder::Build(QDialog& dialog) const {
    dialog.setFont(font_);
    dialog.setWindowTitle(template_.caption);
    dialog.setFixedSize(ToPixelsX(template_.width), ToPixelsY(template_.height));
    QHash<int, QWidget*> controls;
    QList<QWidget*> groupBoxes;
    for (const DialogControl& control : template_.controls) {
        QWidget* widget = MakeControl(control, dialog);
        widget->setGeometry(ToPixels(control.x, control.y, control.width, control.height));
        widget->setProperty("controlId", control.id);
        if (control.kind == ControlKind::GroupBox) groupBoxes.append(widget);
        // Static controls share one ID and would replace each other in the map, so they are left
        // out. Among other controls with the same ID, the last one wins.
        if (control.id != kStatic) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
            controls.insert(control.id, widget);
        }
        // A child added to a dialog that is already visible stays hidden until it is shown.
        widget->show();
    }
    // A group box only frames the controls beside it, so it lies under them.
    for (QWidget* box : groupBoxes) box->lower();
    return controls;
}

}  // namespace platform
