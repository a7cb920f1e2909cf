// SPDX-License-Identifier: MIT
#pragma once
// What the Add Production and Edit Production dialogs share: their resource list
// 1022 and the label they give a production.
#include <QString>

#include "model/production.h"

class CDLGResourceDetail;
class QTreeWidget;
class QTreeWidgetItem;

// Report style, single selection, the columns "Resource Name", "Resource ID",
// "Required" and "Available".
void SetUpResourceList(QTreeWidget& list);

// Appends a row of four texts at the end of the list.
void AppendResourceRow(QTreeWidget& list, const QString& name, const QString& id, const QString& required,
                       const QString& available);

// The selected row, or none.
QTreeWidgetItem* SelectedResourceRow(const QTreeWidget& list);

// The resource ID that a row stands for (its column 1).
tarnwick::Text ResourceRowId(const QTreeWidgetItem& row);

// A new ingredient from the texts the Resource Details dialog returned; its price is 0.
tarnwick::Material* NewIngredient(const tarnwick::Text& name, const tarnwick::Text& id, const tarnwick::Text& required,
                                  const tarnwick::Text& available);

// Files the resource that the Resource Details dialog returned: when `ingredients`
// lists its ID already, the entry message says so and nothing changes; otherwise it
// gets a row at the end of `list` (when there is one) and joins the ingredients.
void FileNewResource(QTreeWidget* list, tarnwick::MaterialList& ingredients, const CDLGResourceDetail& details);

// Removes the selected row and, when given, the ingredient it stands for.
void RemoveSelectedResource(QTreeWidget* list, tarnwick::MaterialList* ingredients);

// "%s[%d,%d]": the name followed by the minimum and the maximum in brackets.
tarnwick::Text ProductionLabel(const tarnwick::Production& production);
