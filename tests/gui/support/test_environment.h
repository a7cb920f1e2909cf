// SPDX-License-Identifier: MIT
#pragma once
// What every GUI test needs: settings in a temporary folder and modal hooks that
// record what the application shows instead of waiting for a user.
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/modal.h"

class TestEnvironment {
public:
    TestEnvironment();

    // The folder of this environment's files (settings live in a subfolder).
    QString Path(const QString& name) const { return folder_.filePath(name); }

    // Every message box shown, text only, in order.
    QStringList messages;
    QList<platform::MessageBoxRequest> messageRequests;
    QList<platform::FileDialogRequest> fileRequests;
    QStringList saveChangesTitles;

    // Answers for the next questions; unset answers mean Cancel.
    std::optional<QString> nextFileName;
    platform::SaveChangesAnswer saveChangesAnswer = platform::SaveChangesAnswer::Cancel;
    // Yes/No questions asked, and the answer given to them (No unless set).
    QStringList yesNoQuestions;
    bool yesNoAnswer = false;
    // Lines of text asked for (their labels), answered from the front of `textAnswers`;
    // none left means Cancel.
    QStringList textLabels;
    QStringList textAnswers;
    // Every question asked, and the answers for the next ones (button texts); a
    // question with no answer left gets its escape button.
    QList<platform::QuestionRequest> questions;
    QStringList questionAnswers;
    // Every recovery offer shown, and the choices for it (Later when none are set).
    QList<QList<platform::RecoveryOffer>> recoveryOffers;
    QList<platform::RecoveryChoice> recoveryChoices;

    // Answers modal dialogs; by default presses Cancel.
    std::function<int(QDialog&)> dialogAnswer;

    platform::ScopedModalHooks hooks;

private:
    QTemporaryDir folder_;
};
