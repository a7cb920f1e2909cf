// SPDX-License-Identifier: MIT
#pragma once
// A view of a document: the widget classes of the plan window derive from their Qt
// widget and from View. The frame creates its views; the document template runs
// their OnInitialUpdate after the document has been set up by New or Open.
#include "platform/command_target.h"

namespace platform {

class Document;

class View : public CommandTarget {
public:
    explicit View(Document* document) : document_(document) {}
    ~View() override = default;

    Document* GetDocument() const { return document_; }
    virtual void OnInitialUpdate() {}

private:
    Document* document_;
};

}  // namespace platform
