// SPDX-License-Identifier: MIT
#include "platform/command_target.h"

namespace platform {

// Maps command ids to handlers and state updates, and passes a command along a route of targets
// until one takes it. Registration appends entries, and lookup returns the first whose inclusive
// range holds the id, so an earlier entry hides a later one that overlaps it.
const CommandTarget::Entry* CommandTarget::Find(int id) const {
    for (const Entry& entry : entries_)
        if (id >= entry.first && id <= entry.last) return &entry;
    return nullptr;
}

bool CommandTarget::OnCmdMsg(int id) {
    const Entry* entry = Find(id);
    // An entry made by OnUpdateCommand has no handler, so RouteCommand goes on to the next target.
    if (!entry || !entry->handler) return false;
    entry->handler(id);
    return true;
}

bool CommandTarget::OnUpdateCmdMsg(int id, CommandState& state) {
    const Entry* entry = Find(id);
    if (!entry) return false;
    state = CommandState{};
    if (entry->update) entry->update(id, state);
    return true;
}

void CommandTarget::OnCommand(int id, std::function<void()> handler,
                              std::function<void(CommandState&)> update) {
    Entry entry{id, id, nullptr, nullptr};
    // Wrapped only when set: a wrapper around an empty function would pass the null check in
    // OnCmdMsg and throw when called.
    if (handler) entry.handler = [h = std::move(handler)](int) { h(); };
    if (update) entry.update = [u = std::move(update)](int, CommandState& s) { u(s); };
    entries_.push_back(std::move(entry));
}

void CommandTarget::OnCommandRange(int first, int last, std::function<void(int)> handler,
                                   std::function<void(int, CommandState&)> update) {
    entries_.push_back(Entry{first, last, std::move(handler), std::move(update)});
}

void CommandTarget::OnUpdateCommand(int id, std::function<void(CommandState&)> update) {
    OnCommand(id, nullptr, std::move(update));
}

bool RouteCommand(const CommandRoute& route, int id) {
    for (CommandTarget* target : route)
        if (target && target->OnCmdMsg(id)) return true;
    return false;
}

CommandState RouteUpdate(const CommandRoute& route, int id) {
    CommandState state;
    for (CommandTarget* target : route)
        if (target && target->OnUpdateCmdMsg(id, state)) return state;
    // No target on the route has an entry for this id.
    state.enabled = false;
    return state;
}

}  // namespace platform
