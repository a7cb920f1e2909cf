// SPDX-License-Identifier: MIT
#include "support/test_environment.h"

#include <QDialog>

#include "platform/settings.h"

TestEnvironment::TestEnvironment() {
    platform::UseSettingsFolder(folder_.filePath(QStringLiteral("settings")));
    hooks->messageBox = [this](const platform::MessageBoxRequest& request) {
        messages.append(request.text);
        messageRequests.append(request);
    };
    hooks->fileDialog = [this](const platform::FileDialogRequest& request) {
        fileRequests.append(request);
        auto answer = nextFileName;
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
    hooks->popupMenu = [](const platform::PopupMenuRequest&) { return 0; };
    hooks->question = [this](const QString& text) {
        questions.append(text);
        return questionAnswer;
    };
    hooks->textInput = [this](const platform::TextRequest& request) -> std::optional<QString> {
        textLabels.append(request.label);
        if (textAnswers.isEmpty()) return std::nullopt;
        return textAnswers.takeFirst();
    };
}
