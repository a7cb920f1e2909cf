// SPDX-License-Identifier: MIT
#include "views/production_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <memory>

#include "dialogs/resource_list.h"
#include "doc/ctarnwickdoc.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "rules/entry_rules.h"
#include "text/number.h"

using platform::ToQString;
using platform::ToText;

namespace {

// Copies one production to the clipboard and turns such data back into an edit of a plan.
// CopyProduction walks the ingredients once for the tab-separated text and once for the JSON, and
// both take available amounts through AvailableOf. Only the JSON is read back: PasteProduction
// builds a detached production from it, repeats CheckAddProduction until the ID and name pass, and
// then hands the production to the document as a command. The document stays unchanged until that
// last step.
QString Amount(float value) { return ToQString(tarnwick::FormatAmountNoPad(value)); }

// The available amount a resource is copied with: the plan's, else the ingredient's own.
float AvailableOf(const tarnwick::Material& ingredient, const tarnwick::Plan& plan) {
    const tarnwick::Material* material = plan.FindMaterial(ingredient.id);
    return material ? material->available : ingredient.available;
}

// Floats widen to double exactly, and JSON keeps a double's shortest exact form.
QJsonObject IngredientObject(const tarnwick::Material& m, const tarnwick::Plan& plan) {
    // PasteProduction reads these same keys. A key renamed on one side only would raise no error
    // there; the field would come back empty or 0.
    return {{"id", ToQString(m.id)},
            {"name", ToQString(m.name)},
            {"price", double(m.price)},
            {"amountPerUnit", double(m.amountPerUnit)},
            {"available", double(AvailableOf(m, plan))}};
}

// A missing or non-numeric value gives 0, so one bad field does not stop the paste.
float Float(const QJsonValue& value) { return static_cast<float>(value.toDouble()); }

}  // namespace

// The production's values, then a row per resource, as a spreadsheet pastes them.
static QString ProductionClipboardText(const tarnwick::Production& p, const tarnwick::Plan& plan) {
    QStringList lines;
    lines << QStringLiteral("ID\tName\tMinimum\tMaximum\tPrice\tCost");
    lines << QStringList{ToQString(p.id), ToQString(p.name), QString::number(p.minimum), QString::number(p.maximum),
                         Amount(p.price), Amount(p.cost)}
                 .join(u'\t');
    lines << QStringLiteral("Resource ID\tResource Name\tRequired\tAvailable");
    for (const tarnwick::Material* m = p.ingredients.head; m; m = m->next)
        lines << QStringList{ToQString(m->id), ToQString(m->name), Amount(m->amountPerUnit), Amount(AvailableOf(*m, plan))}
                     .join(u'\t');
    return lines.join(u'\n') + u'\n';
}

void CopyProduction(const tarnwick::Production& p, const tarnwick::Plan& plan) {
    QJsonArray ingredients;
    // The array follows the list's order, which PasteProduction keeps when it appends.
    for (const tarnwick::Material* m = p.ingredients.head; m; m = m->next) ingredients.append(IngredientObject(*m, plan));
    const QJsonObject object{{"id", ToQString(p.id)},
                             {"name", ToQString(p.name)},
                             {"label", ToQString(p.label)},
                             {"price", double(p.price)},
                             {"cost", double(p.cost)},
                             {"minimum", int(p.minimum)},
                             {"maximum", int(p.maximum)},
                             {"ingredients", ingredients}};
    // The clipboard takes ownership in setMimeData, so this is not deleted here.
    auto* data = new QMimeData;
    // Both forms go into one object because setMimeData replaces the whole clipboard content; a
    // second call would drop the first form.
    data->setText(ProductionClipboardText(p, plan));
    data->setData(kProductionMimeType, QJsonDocument(object).toJson(QJsonDocument::Compact));
    QGuiApplication::clipboard()->setMimeData(data);
}

// Tells only that the format is offered; PasteProduction can still return false when the content
// does not parse.
bool HoldsProduction(const QMimeData& data) { return data.hasFormat(kProductionMimeType); }

bool PasteProduction(CTarnwickDoc& doc, const QMimeData& data) {
    // A missing format yields empty bytes, which parse to a null document, so the isObject test
    // also covers that case.
    const QJsonDocument json = QJsonDocument::fromJson(data.data(kProductionMimeType));
    if (!json.isObject()) return false;
    const QJsonObject object = json.object();
    auto production = std::make_unique<tarnwick::Production>();
    production->id = ToText(object.value("id").toString());
    production->name = ToText(object.value("name").toString());
    production->label = ToText(object.value("label").toString());
    production->price = Float(object.value("price"));
    production->cost = Float(object.value("cost"));
    // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap to 4464, and -5
    // becomes 0.
    production->minimum = static_cast<uint16_t>(qBound(0, object.value("minimum").toInt(), 65535));
    production->maximum = static_cast<uint16_t>(qBound(0, object.value("maximum").toInt(), 65535));
    for (const QJsonValue& value : object.value("ingredients").toArray()) {
        const QJsonObject o = value.toObject();
        auto* ingredient = new tarnwick::Material;
        // Trimmed before the FindById test below, so that IDs differing only in outer spaces count
        // as one. The first such ingredient stays and later ones are deleted.
        ingredient->id = tarnwick::Trimmed(ToText(o.value("id").toString()));
        ingredient->name = tarnwick::Trimmed(ToText(o.value("name").toString()));
        ingredient->price = Float(o.value("price"));
        ingredient->amountPerUnit = Float(o.value("amountPerUnit"));
        ingredient->available = Float(o.value("available"));
        // Appended as listed: the copy's order is kept, equal names included.
        if (production->ingredients.FindById(ingredient->id)) delete ingredient;
        else production->ingredients.InsertBefore(ingredient, nullptr);
    }
    // The ID and the name pass the Add Production dialog's checks, or the user gives others.
    bool renamed = false;
    // Both fields are checked again each round, since a new ID may pass only for the name to be
    // refused next. Only a pass or a cancel ends the loop.
    for (;;) {
        // Just the ID and name come from the production; the other arguments are fixed, so its
        // limits play no part in this outcome.
        const tarnwick::AddProductionOutcome outcome = tarnwick::CheckAddProduction(
            {production->id, production->name, u"0", u"0", {}, {}, true, 0}, doc.plan.productions);
        if (outcome.Passed()) break;
        // An outcome without a name value means the ID is asked for, otherwise the name.
        const bool askId = !outcome.name.has_value();
        const QString label = ToQString(outcome.message) + u'\n' +
                              (askId ? QStringLiteral("Production ID:") : QStringLiteral("Production Name:"));
        const std::optional<QString> answer =
            platform::AskText({label, ToQString(askId ? production->id : production->name)});
        if (!answer) return false;
        (askId ? production->id : production->name) = ToText(*answer);
        renamed = true;
    }
    // Trimmed before the label is made, so that a new label is built from the final ID and name.
    tarnwick::Trim(production->id);
    tarnwick::Trim(production->name);
    if (renamed || production->label.empty()) production->label = ProductionLabel(*production);
    // Ownership passes to the command, so `production` is null after this.
    doc.PushEdit(NewAddProductionCommand(doc, std::move(production), QStringLiteral("Paste Production")));
    return true;
}
