// SPDX-License-Identifier: MIT
#pragma once
// Commands are numbers, as on the menus, toolbar and accelerators. A command goes
// along a route of targets (active view, its document, its child frame, the main
// frame, the application); the first target with a handler runs it. A command that
// no target on the route handles is shown disabled.
//
//   CMyView::CMyView() {
//       OnCommand(32784, [this] { OnAddProduction(); });
//       OnCommandRange(205, 219, [this](int id) { ... }, [this](int id, CommandState& s) { ... });
//   }
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    QString text;  // when not empty, the item's text (such as "&Undo Add Production\tCtrl+Z")
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // Runs this target's handler for `id`; false when it has none.
    virtual bool OnCmdMsg(int id);
    // Lets this target's update handler fill `state`; false when it has no entry for `id`.
    // A command with a handler but no update handler is enabled.
    virtual bool OnUpdateCmdMsg(int id, CommandState& state);

    // Public, so that a feature registers its own commands with the target that routes
    // them (the main frame takes Solve from the solve feature).
    void OnCommand(int id, std::function<void()> handler,
                   std::function<void(CommandState&)> update = {});

protected:
    void OnCommandRange(int first, int last, std::function<void(int)> handler,
                        std::function<void(int, CommandState&)> update = {});
    // An update handler alone: the command is handled elsewhere or not at all.
    void OnUpdateCommand(int id, std::function<void(CommandState&)> update);

private:
    struct Entry {
        int first;
        int last;
        std::function<void(int)> handler;
        std::function<void(int, CommandState&)> update;
    };
    const Entry* Find(int id) const;
    std::vector<Entry> entries_;
};

using CommandRoute = std::vector<CommandTarget*>;

// Runs `id` on the first target of `route` that handles it; false when none does.
bool RouteCommand(const CommandRoute& route, int id);
// The state of `id` along `route`; disabled when no target handles it.
CommandState RouteUpdate(const CommandRoute& route, int id);

}  // namespace platform
