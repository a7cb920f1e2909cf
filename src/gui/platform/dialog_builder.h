// SPDX-License-Identifier: MIT
#pragma once
// Turns a DialogTemplate into widgets on a QDialog. Dialog units are converted with
// the metrics of the template's font: x * averageCharWidth / 4 and y * charHeight / 8,
// where averageCharWidth is the mean advance of the letters A-Z and a-z, as the
// dialog units of the old platform were defined. The builder keeps the map from
// control ID to widget; TemplateDialog::Control and platform::FindControl use it.
#include <QFont>
#include <QHash>
#include <QRect>

#include "platform/dialog_template.h"

class QDialog;
class QWidget;

namespace platform {

class DialogBuilder {
public:
    explicit DialogBuilder(const DialogTemplate& dialogTemplate);

    // The font the template names, or a metric-compatible one where it is missing.
    const QFont& Font() const { return font_; }
    int AverageCharWidth() const { return averageCharWidth_; }
    int CharHeight() const { return charHeight_; }

    // Dialog units to pixels.
    int ToPixelsX(int x) const;
    int ToPixelsY(int y) const;
    QRect ToPixels(int x, int y, int width, int height) const;

    // Creates the controls as children of `dialog`, sizes the dialog, sets its caption
    // and font. Returns the controls that have an ID (not kStatic), by ID.
    QHash<int, QWidget*> Build(QDialog& dialog) const;

private:
    const DialogTemplate& template_;
    QFont font_;
    int averageCharWidth_ = 0;
    int charHeight_ = 0;
};

// The font behind the system's face names: "MS Shell Dlg" and "Arial" fall back to
// Liberation Sans, which has Arial's metrics.
QFont SystemFont(const QString& face, int points);

}  // namespace platform
