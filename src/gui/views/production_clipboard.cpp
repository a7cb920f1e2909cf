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

QString Amount(float value) { return ToQString(tarnwick::FormatAmountNoPad(value)); }

// Floats widen to double exactly, and JSON keeps a double's shortest exact form.
QJsonObject IngredientObject(const tarnwick::Material& m) {
    return {{"id", ToQString(m.id)},
            {"name", ToQString(m.name)},
            {"price", double(m.price)},
            {"amountPerUnit", double(m.amountPerUnit)},
            {"available", double(m.available)}};
}

float Float(const QJsonValue& value) { return static_cast<float>(value.toDouble()); }

}  // namespace

QString ProductionClipboardText(const tarnwick::Production& p) {
    QStringList lines;
    lines << QStringLiteral("ID\tName\tMinimum\tMaximum\tPrice\tCost");
    lines << QStringList{ToQString(p.id), ToQString(p.name), QString::number(p.minimum), QString::number(p.maximum),
                         Amount(p.price), Amount(p.cost)}
                 .join(u'\t');
    lines << QStringLiteral("Resource ID\tResource Name\tRequired\tAvailable");
    for (const tarnwick::Material* m = p.ingredients.head; m; m = m->next)
        lines << QStringList{ToQString(m->id), ToQString(m->name), Amount(m->amountPerUnit), Amount(m->available)}
                     .join(u'\t');
    return lines.join(u'\n') + u'\n';
}

void CopyProduction(const tarnwick::Production& p) {
    QJsonArray ingredients;
    for (const tarnwick::Material* m = p.ingredients.head; m; m = m->next) ingredients.append(IngredientObject(*m));
    const QJsonObject object{{"id", ToQString(p.id)},
                             {"name", ToQString(p.name)},
                             {"label", ToQString(p.label)},
                             {"price", double(p.price)},
                             {"cost", double(p.cost)},
                             {"minimum", int(p.minimum)},
                             {"maximum", int(p.maximum)},
                             {"ingredients", ingredients}};
    auto* data = new QMimeData;
    data->setText(ProductionClipboardText(p));
    data->setData(kProductionMimeType, QJsonDocument(object).toJson(QJsonDocument::Compact));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool HoldsProduction(const QMimeData& data) { return data.hasFormat(kProductionMimeType); }

bool PasteProduction(CTarnwickDoc& doc, const QMimeData& data) {
    const QJsonDocument json = QJsonDocument::fromJson(data.data(kProductionMimeType));
    if (!json.isObject()) return false;
    const QJsonObject object = json.object();
    auto production = std::make_unique<tarnwick::Production>();
    production->id = ToText(object.value("id").toString());
    production->name = ToText(object.value("name").toString());
    production->label = ToText(object.value("label").toString());
    production->price = Float(object.value("price"));
    production->cost = Float(object.value("cost"));
    production->minimum = static_cast<uint16_t>(qBound(0, object.value("minimum").toInt(), 65535));
    production->maximum = static_cast<uint16_t>(qBound(0, object.value("maximum").toInt(), 65535));
    for (const QJsonValue& value : object.value("ingredients").toArray()) {
        const QJsonObject o = value.toObject();
        auto* ingredient = new tarnwick::Material;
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
    for (;;) {
        const tarnwick::AddProductionOutcome outcome = tarnwick::CheckAddProduction(
            {production->id, production->name, u"0", u"0", {}, {}, true, 0}, doc.plan.productions);
        if (outcome.Passed()) break;
        const bool askId = !outcome.name.has_value();
        const QString label = ToQString(outcome.message) + u'\n' +
                              (askId ? QStringLiteral("Production ID:") : QStringLiteral("Production Name:"));
        const std::optional<QString> answer =
            platform::AskText({label, ToQString(askId ? production->id : production->name)});
        if (!answer) return false;
        (askId ? production->id : production->name) = ToText(*answer);
        renamed = true;
    }
    tarnwick::Trim(production->id);
    tarnwick::Trim(production->name);
    if (renamed || production->label.empty()) production->label = ProductionLabel(*production);
    doc.PushEdit(NewAddProductionCommand(doc, std::move(production), QStringLiteral("Paste Production")));
    return true;
}
