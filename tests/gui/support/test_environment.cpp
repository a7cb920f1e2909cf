// SPDX-License-Identifier: MIT
#include "support/test_environment.h"

#include <QDialog>

#include "platform/settings.h"

// Moves the settings and data folders into the temporary folder and installs the modal hooks.
// Apart from the popup menu hook, which only returns 0, and the dialog hook, each hook appends
// what it was asked to a public list; those that need a reply take it from a member the test set
// beforehand. The hooks capture this, so the object must stay where it is while they are in use.
TestEnvironment::TestEnvironment() {
    platform::UseSettingsFolder(folder_.filePath(QStringLiteral("settings")));
    platform::UseDataFolder(folder_.filePath(QStringLiteral("data")));
    hooks->messageBox = [this](const platform::MessageBoxRequest& request) {
        messages.append(request.text);
        messageRequests.append(request);
    };
    hooks->fileDialog = [this](const platform::FileDialogRequest& request) {
        fileRequests.append(request);
        auto answer = nextFileName;
        // One name answers one dialog; a second dialog without a new name gets the unset value.
        nextFileName.reset();
        return answer;
    };
    hooks->saveChanges = [this](const QString& title) {
        saveChangesTitles.append(title);
        return saveChangesAnswer;
    };
    hooks->dialog = [this](QDialog& dialog) {
        if (dialogAnswer) return dialogAnswer(dialog);
        return platform::kIdCancel;
    };
    hooks->question = [this](const platform::QuestionRequest& request) {
        questions.append(request);
        if (questionAnswers.isEmpty()) return request.escapeButton;
        // Answers are button texts, turned into an index here: with buttons "Keep" and "Drop", the
        // answer "Drop" gives 1. A text that matches no button is used up all the same and gives
        // the escape button.
        const qsizetype chosen = request.buttons.indexOf(questionAnswers.takeFirst());
        return chosen >= 0 ? static_cast<int>(chosen) : request.escapeButton;
    };
    hooks->recovery = [this](const QList<platform::RecoveryOffer>& offers) {
        recoveryOffers.append(offers);
        return recoveryChoices;
    };
    hooks->popupMenu = [](const platform::PopupMenuRequest&) { return 0; };
    hooks->yesNo = [this](const QString& text) {
        yesNoQuestions.append(text);
        return yesNoAnswer;
    };
    hooks->textInput = [this](const platform::TextRequest& request) -> std::optional<QString> {
        textLabels.append(request.label);
        if (textAnswers.isEmpty()) return std::nullopt;
        return textAnswers.takeFirst();
    };
}
