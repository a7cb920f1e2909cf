// SPDX-License-Identifier: MIT
#pragma once
// Another local user, for the tests of what a second user of a shared folder can do to
// a plan there: the user nobody. Handing a file to them, or acting as them for a
// while, takes root; where that is missing the helpers say so, and the test fails with
// that text rather than passing unseen.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarnwick::testing {

struct SecondUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string missing;  // why there is none; empty when there is
};

inline SecondUser FindSecondUser() {
    SecondUser user;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) user.missing = "the user nobody, who stands in for a second user, does not exist";
    else if (::geteuid() != 0) user.missing = "acting for a second user (nobody) needs root: run the tests as root";
    else user = {nobody->pw_uid, nobody->pw_gid, {}};
    return user;
}

// Makes the second user the owner of `path` itself (a link, not what it leads to).
// Empty when done; otherwise why not.
inline std::string GiveToSecondUser(const std::string& path) {
    const SecondUser user = FindSecondUser();
    if (!user.missing.empty()) return user.missing;
    if (::lchown(path.c_str(), user.uid, user.gid) != 0) return "lchown " + path + ": " + std::strerror(errno);
    return {};
}

// Runs as the second user until the end of the scope: the effective user, group and
// groups change, so that root's rights (and its capabilities) are gone until they come
// back. `missing` says why it could not.
class AsSecondUser {
public:
    AsSecondUser() {
        const SecondUser user = FindSecondUser();
        missing = user.missing;
        if (!missing.empty()) return;
        groups_.resize(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0) {
            missing = std::string("getgroups: ") + std::strerror(errno);
            return;
        }
        changed_ = true;
        if (::setgroups(1, &user.gid) != 0 || ::setegid(user.gid) != 0 || ::seteuid(user.uid) != 0) {
            missing = std::string("acting as nobody failed: ") + std::strerror(errno);
            Restore();
        }
    }
    AsSecondUser(const AsSecondUser&) = delete;
    AsSecondUser& operator=(const AsSecondUser&) = delete;
    ~AsSecondUser() { Restore(); }

    std::string missing;

private:
    void Restore() {
        if (!changed_ || ::seteuid(0) != 0) return;
        (void)::setegid(0);
        (void)::setgroups(groups_.size(), groups_.data());
        changed_ = false;
    }
    std::vector<gid_t> groups_;
    bool changed_ = false;
};

}  // namespace tarnwick::testing
